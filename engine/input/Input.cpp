/*
 * Holds one shared input state that the platform feeds and game code reads through static calls.
 * Feed calls update what is held and also record edges, such as a key going down, which last until
 * the next beginFrame(). So beginFrame() has to run before the new events of a frame are fed, or
 * it would wipe them out. Touches follow the same rhythm: a finished one stays in the list for the
 * rest of its frame and is dropped at the start of the next.
 */
#include "engine/input/Input.h"

#include <algorithm>
#include <array>

namespace eng {
namespace {

// For keys, mouse buttons and pad buttons, the first array is what is held now and the other two
// are the edges seen this frame.
struct State {
    std::vector<Touch> touches;
    std::array<bool, static_cast<size_t>(Key::Count)> keys{}, down{}, up{};
    std::array<bool, 3> buttons{}, buttonDown{}, buttonUp{};
    glm::vec2 mouse{0};
    bool mouseSeen = false;
    float scroll = 0;
    std::string text;
    bool pad = false;
    std::array<bool, static_cast<size_t>(GamepadButton::Count)> padButtons{}, padDown{}, padUp{};
    std::array<float, static_cast<size_t>(GamepadAxis::Count)> padAxes{};
};

State& st() {
    static State s;
    return s;
}

// Finds only touches still in progress. A finger that lifts and lands again within one frame
// therefore gets a second entry beside its ended one.
Touch* findTouch(int id) {
    for (auto& t : st().touches)
        if (t.fingerId == id && t.phase != TouchPhase::Ended && t.phase != TouchPhase::Canceled) return &t;
    return nullptr;
}

size_t idx(Key k) {
    return static_cast<size_t>(k);
}
size_t idx(GamepadButton b) {
    return static_cast<size_t>(b);
}

} // namespace

int Input::touchCount() {
    return static_cast<int>(st().touches.size());
}
const Touch& Input::getTouch(int index) {
    // An index out of range throws std::out_of_range.
    return st().touches.at(static_cast<size_t>(index));
}
const std::vector<Touch>& Input::touches() {
    return st().touches;
}
bool Input::getKey(Key k) {
    return st().keys[idx(k)];
}
bool Input::getKeyDown(Key k) {
    return st().down[idx(k)];
}
bool Input::getKeyUp(Key k) {
    return st().up[idx(k)];
}
glm::vec2 Input::mousePosition() {
    return st().mouse;
}
bool Input::mousePresent() {
    return st().mouseSeen;
}
bool Input::getMouseButton(int b) {
    return b >= 0 && b < 3 && st().buttons[static_cast<size_t>(b)];
}
bool Input::getMouseButtonDown(int b) {
    return b >= 0 && b < 3 && st().buttonDown[static_cast<size_t>(b)];
}
bool Input::getMouseButtonUp(int b) {
    return b >= 0 && b < 3 && st().buttonUp[static_cast<size_t>(b)];
}
float Input::mouseScrollDelta() {
    return st().scroll;
}
const std::string& Input::inputString() {
    return st().text;
}

bool Input::gamepadConnected() {
    return st().pad;
}
float Input::gamepadAxis(GamepadAxis a) {
    return st().padAxes[static_cast<size_t>(a)];
}
bool Input::getGamepadButton(GamepadButton b) {
    return st().padButtons[idx(b)];
}
bool Input::getGamepadButtonDown(GamepadButton b) {
    return st().padDown[idx(b)];
}
bool Input::getGamepadButtonUp(GamepadButton b) {
    return st().padUp[idx(b)];
}

void Input::beginFrame() {
    auto& s = st();
    // Finished touches must go before the loop below, which would turn them back into Stationary
    // ones.
    std::erase_if(s.touches, [](const Touch& t) {
        return t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled;
    });
    for (auto& t : s.touches) {
        t.phase = TouchPhase::Stationary;
        t.deltaPosition = glm::vec2(0);
    }
    s.down.fill(false);
    s.up.fill(false);
    s.buttonDown.fill(false);
    s.buttonUp.fill(false);
    s.scroll = 0;
    s.text.clear();
    s.padDown.fill(false);
    s.padUp.fill(false);
}

void Input::touchDown(int id, glm::vec2 pos) {
    // A second down for a finger already down only moves it; its phase and delta stay as they are.
    if (Touch* t = findTouch(id)) {
        t->position = pos;
        return;
    }
    // Screens track ten fingers or so; beyond that a flood of touches would make
    // every lookup and every handler walk a huge list.
    constexpr size_t kMaxTouches = 32;
    if (st().touches.size() >= kMaxTouches) return;
    st().touches.push_back({id, pos, glm::vec2(0), TouchPhase::Began});
}

void Input::touchMove(int id, glm::vec2 pos) {
    Touch* t = findTouch(id);
    if (!t) return;
    // Moves within a frame add up: 10 to 14 to 19 reports a delta of 9.
    t->deltaPosition += pos - t->position;
    t->position = pos;
    // Began is kept for the whole frame, so game code does not miss the start of a touch that
    // moves at once.
    if (t->phase != TouchPhase::Began) t->phase = TouchPhase::Moved;
}

void Input::touchUp(int id, glm::vec2 pos, bool canceled) {
    Touch* t = findTouch(id);
    if (!t) return;
    t->deltaPosition += pos - t->position;
    t->position = pos;
    // This replaces even Began, so a touch that lands and lifts within one frame shows only its
    // end.
    t->phase = canceled ? TouchPhase::Canceled : TouchPhase::Ended;
}

void Input::keyDown(Key k) {
    auto& s = st();
    // Only a change raises the edge, so key repeat from the system does not count as new presses.
    // A press and release in one frame leave both edges set and the key not held.
    if (!s.keys[idx(k)]) s.down[idx(k)] = true;
    s.keys[idx(k)] = true;
}

void Input::keyUp(Key k) {
    auto& s = st();
    if (s.keys[idx(k)]) s.up[idx(k)] = true;
    s.keys[idx(k)] = false;
}

void Input::mouseMove(glm::vec2 pos) {
    st().mouse = pos;
    st().mouseSeen = true;
}

void Input::mouseButton(int b, bool isDown) {
    if (b < 0 || b >= 3) return;
    auto& s = st();
    const size_t i = static_cast<size_t>(b);
    // The old state is compared before it is overwritten below; otherwise no edge would be found.
    if (isDown && !s.buttons[i]) s.buttonDown[i] = true;
    if (!isDown && s.buttons[i]) s.buttonUp[i] = true;
    s.buttons[i] = isDown;
}

void Input::scroll(float d) {
    st().scroll += d;
}
void Input::text(const std::string& utf8) {
    st().text += utf8;
}
void Input::gamepadButton(GamepadButton b, bool isDown) {
    auto& s = st();
    if (isDown && !s.padButtons[idx(b)]) s.padDown[idx(b)] = true;
    if (!isDown && s.padButtons[idx(b)]) s.padUp[idx(b)] = true;
    s.padButtons[idx(b)] = isDown;
}
void Input::gamepadAxisValue(GamepadAxis a, float value) {
    const bool trigger = a == GamepadAxis::LeftTrigger || a == GamepadAxis::RightTrigger;
    // A value of -0.2 becomes 0 on a trigger and stays -0.2 on a stick.
    st().padAxes[static_cast<size_t>(a)] = std::clamp(value, trigger ? 0.0f : -1.0f, 1.0f);
}
void Input::setGamepadConnected(bool connected) {
    auto& s = st();
    if (!connected) {
        // Going through gamepadButton() gives held buttons their release edge, so game code sees
        // them let go.
        for (size_t i = 0; i < s.padButtons.size(); ++i)
            gamepadButton(static_cast<GamepadButton>(i), false);
        s.padAxes.fill(0.0f);
    }
    s.pad = connected;
}
void Input::reset() {
    // A pad stays plugged in when the window loses focus; only its state goes.
    const bool pad = st().pad;
    // Unlike an unplugged pad, this raises no release edges: held keys and buttons just read as
    // up, and the mouse counts as absent until it moves again.
    st() = State{};
    st().pad = pad;
}

} // namespace eng
