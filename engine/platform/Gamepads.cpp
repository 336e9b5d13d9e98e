/*
 * Keeps the list of open controllers and passes the state of the first one to Input. Buttons and
 * hot-plugging arrive as events through handleEvent(), while sticks and triggers are polled by
 * update(), which should follow once the frame's events are handled. The front of the list is the
 * playing pad, and both paths read only that one; removing it moves the next pad to the front.
 */
#include "engine/platform/Gamepads.h"

#include "engine/input/Input.h"
#include "engine/scene/Log.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>

namespace eng {
namespace {

// Returns false and leaves out unset for buttons the engine has no name for, such as the guide
// button, so they are ignored.
bool mapButton(Uint8 b, GamepadButton& out) {
    switch (b) {
    case SDL_CONTROLLER_BUTTON_A:
        out = GamepadButton::A;
        return true;
    case SDL_CONTROLLER_BUTTON_B:
        out = GamepadButton::B;
        return true;
    case SDL_CONTROLLER_BUTTON_X:
        out = GamepadButton::X;
        return true;
    case SDL_CONTROLLER_BUTTON_Y:
        out = GamepadButton::Y;
        return true;
    case SDL_CONTROLLER_BUTTON_BACK:
        out = GamepadButton::Back;
        return true;
    case SDL_CONTROLLER_BUTTON_START:
        out = GamepadButton::Start;
        return true;
    case SDL_CONTROLLER_BUTTON_LEFTSTICK:
        out = GamepadButton::LeftStick;
        return true;
    case SDL_CONTROLLER_BUTTON_RIGHTSTICK:
        out = GamepadButton::RightStick;
        return true;
    case SDL_CONTROLLER_BUTTON_LEFTSHOULDER:
        out = GamepadButton::LeftShoulder;
        return true;
    case SDL_CONTROLLER_BUTTON_RIGHTSHOULDER:
        out = GamepadButton::RightShoulder;
        return true;
    case SDL_CONTROLLER_BUTTON_DPAD_UP:
        out = GamepadButton::DpadUp;
        return true;
    case SDL_CONTROLLER_BUTTON_DPAD_DOWN:
        out = GamepadButton::DpadDown;
        return true;
    case SDL_CONTROLLER_BUTTON_DPAD_LEFT:
        out = GamepadButton::DpadLeft;
        return true;
    case SDL_CONTROLLER_BUTTON_DPAD_RIGHT:
        out = GamepadButton::DpadRight;
        return true;
    default:
        return false;
    }
}

// The raw range is lopsided: -32768 / 32767 is slightly below -1, hence the lower bound.
float unit(Sint16 raw) {
    return std::max(-1.0f, static_cast<float>(raw) / 32767.0f);
}

// Radial, so a stick pushed along a diagonal is not squared off.
glm::vec2 stick(SDL_GameController* c, SDL_GameControllerAxis x, SDL_GameControllerAxis y) {
    // SDL reports down as positive; the game wants up.
    glm::vec2 v(unit(SDL_GameControllerGetAxis(c, x)), -unit(SDL_GameControllerGetAxis(c, y)));
    // The dead zone applies to the length of the tilt, not to each axis. A tilt of 0.6 becomes
    // (0.6 - 0.2) / 0.8 = 0.5, so motion starts from 0 at the edge of the zone without a jump.
    // Corners can exceed a length of 1, which the min caps.
    const float len = glm::length(v);
    if (len <= Gamepads::kStickDeadZone) return glm::vec2(0.0f);
    const float scaled = std::min(1.0f, (len - Gamepads::kStickDeadZone) / (1.0f - Gamepads::kStickDeadZone));
    // Keeps the direction and swaps in the new length. The early return above has ruled out a
    // length of zero.
    return v / len * scaled;
}

float trigger(SDL_GameController* c, SDL_GameControllerAxis a) {
    // A trigger rests at 0 and has no negative side. Past the dead zone the rest is stretched to
    // the full range: 0.525 gives (0.525 - 0.05) / 0.95 = 0.5.
    const float v = std::clamp(unit(SDL_GameControllerGetAxis(c, a)), 0.0f, 1.0f);
    return v <= Gamepads::kTriggerDeadZone
               ? 0.0f
               : (v - Gamepads::kTriggerDeadZone) / (1.0f - Gamepads::kTriggerDeadZone);
}

} // namespace

// Pads are closed while the subsystem still runs. If init() failed or was never called, started_
// is false and there is nothing to undo.
Gamepads::~Gamepads() {
    for (const Pad& p : pads_)
        SDL_GameControllerClose(p.controller);
    pads_.clear();
    if (started_) {
        Input::setGamepadConnected(false);
        SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
    }
}

bool Gamepads::init() {
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) {
        logWarning("autosalone: game controllers unavailable: ", SDL_GetError());
        return false;
    }
    started_ = true;
    // If SDL reports an error as a negative count, the loop simply does not run.
    for (int i = 0; i < SDL_NumJoysticks(); ++i)
        open(i);
    return true;
}

// Takes a device index, which is valid only at the moment and shifts as devices come and go. The
// instance id stays the same while the pad is connected, so that is what gets stored and compared.
// Joysticks without a controller mapping are skipped.
void Gamepads::open(int deviceIndex) {
    if (!SDL_IsGameController(deviceIndex)) return;
    const int id = SDL_JoystickGetDeviceInstanceID(deviceIndex);
    // SDL also announces the pads that init() already opened.
    if (std::any_of(pads_.begin(), pads_.end(), [id](const Pad& p) { return p.instanceId == id; })) return;
    SDL_GameController* c = SDL_GameControllerOpen(deviceIndex);
    if (!c) {
        logWarning("autosalone: cannot open game controller ", deviceIndex, ": ", SDL_GetError());
        return;
    }
    // Added at the back, so a newcomer does not take over from the pad that is playing.
    pads_.push_back({c, id});
    logInfo("autosalone: game controller connected: ",
            SDL_GameControllerName(c) ? SDL_GameControllerName(c) : "?");
    Input::setGamepadConnected(true);
}

void Gamepads::close(int instanceId) {
    auto it = std::find_if(pads_.begin(), pads_.end(),
                           [instanceId](const Pad& p) { return p.instanceId == instanceId; });
    // The device may never have been opened here, for instance if opening it failed.
    if (it == pads_.end()) return;
    // Has to be worked out before erase(), which invalidates the iterator and moves the next pad
    // to the front.
    const bool wasPlaying = it == pads_.begin();
    SDL_GameControllerClose(it->controller);
    pads_.erase(it);
    // Nothing stays held by a pad that is gone; the next one starts from rest.
    if (wasPlaying) Input::setGamepadConnected(false);
    // Comes after the disconnect above, so when the playing pad leaves and another remains, Input
    // sees a disconnect followed by a connect.
    if (!pads_.empty()) Input::setGamepadConnected(true);
}

void Gamepads::handleEvent(const SDL_Event& e) {
    switch (e.type) {
    case SDL_CONTROLLERDEVICEADDED:
        // For this event, which holds a device index; in the removal event the same field holds an
        // instance id, as open() and close() expect.
        open(e.cdevice.which);
        break;
    case SDL_CONTROLLERDEVICEREMOVED:
        close(e.cdevice.which);
        break;
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP: {
        GamepadButton b;
        // The empty check comes first because front() needs an element. Buttons of pads that are
        // waiting their turn are dropped.
        if (pads_.empty() || e.cbutton.which != pads_.front().instanceId || !mapButton(e.cbutton.button, b))
            break;
        Input::gamepadButton(b, e.type == SDL_CONTROLLERBUTTONDOWN);
        break;
    }
    default:
        break;
    }
}

void Gamepads::update() {
    // With no pad, the axes are not written at all; close() has already told Input that the pad is
    // gone.
    if (pads_.empty()) return;
    SDL_GameController* c = pads_.front().controller;
    const glm::vec2 left = stick(c, SDL_CONTROLLER_AXIS_LEFTX, SDL_CONTROLLER_AXIS_LEFTY);
    const glm::vec2 right = stick(c, SDL_CONTROLLER_AXIS_RIGHTX, SDL_CONTROLLER_AXIS_RIGHTY);
    Input::gamepadAxisValue(GamepadAxis::LeftX, left.x);
    Input::gamepadAxisValue(GamepadAxis::LeftY, left.y);
    Input::gamepadAxisValue(GamepadAxis::RightX, right.x);
    Input::gamepadAxisValue(GamepadAxis::RightY, right.y);
    Input::gamepadAxisValue(GamepadAxis::LeftTrigger, trigger(c, SDL_CONTROLLER_AXIS_TRIGGERLEFT));
    Input::gamepadAxisValue(GamepadAxis::RightTrigger, trigger(c, SDL_CONTROLLER_AXIS_TRIGGERRIGHT));
}

} // namespace eng
