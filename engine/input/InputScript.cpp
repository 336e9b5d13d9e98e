/*
 * Plays back a text script of timed key, tap and touch commands as if a user had made them.
 * parse() turns the text into events sorted by time, and load() does the same for a file after
 * limiting its size. Once installed, input() runs as a runtime hook and feeds each event to Input
 * when its time comes. Taps are split over two calls: the press goes out at once and the release
 * waits in pendingUps_ for the next call.
 */
#include "engine/input/InputScript.h"

#include "engine/scene/Runtime.h"
#include "engine/scene/Time.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace eng {
namespace {

struct NamedKey {
    const char* name;
    Key key;
};
// Names match exactly, including case, and the number keys are written as plain digits.
constexpr NamedKey kKeys[] = {
    {"W", Key::W},
    {"A", Key::A},
    {"S", Key::S},
    {"D", Key::D},
    {"E", Key::E},
    {"Q", Key::Q},
    {"R", Key::R},
    {"F", Key::F},
    {"Space", Key::Space},
    {"LeftShift", Key::LeftShift},
    {"RightShift", Key::RightShift},
    {"Escape", Key::Escape},
    {"Return", Key::Return},
    {"Tab", Key::Tab},
    {"Backspace", Key::Backspace},
    {"Up", Key::Up},
    {"Down", Key::Down},
    {"Left", Key::Left},
    {"Right", Key::Right},
    {"1", Key::Num1},
    {"2", Key::Num2},
    {"3", Key::Num3},
    {"F1", Key::F1},
    {"F12", Key::F12},
    {"PageUp", Key::PageUp},
    {"PageDown", Key::PageDown},
};

// Reads a position as two fractions of the screen, with 0 and 1 both allowed.
bool fraction(std::istringstream& in, glm::vec2& out) {
    if (!(in >> out.x >> out.y)) return false;
    return out.x >= 0 && out.x <= 1 && out.y >= 0 && out.y <= 1;
}

} // namespace

// Leaves out unchanged when the name is unknown.
bool InputScript::keyByName(const std::string& name, Key& out) {
    for (const auto& k : kKeys)
        if (name == k.name) {
            out = k.key;
            return true;
        }
    return false;
}

bool InputScript::parse(const std::string& text, std::string& error) {
    // Events gather in a local list, so a script with an error leaves the one already held
    // untouched.
    std::vector<Event> parsed;
    std::istringstream lines(text);
    std::string line;
    int number = 0;
    while (std::getline(lines, line)) {
        ++number;
        if (auto hash = line.find('#'); hash != std::string::npos) line.erase(hash);
        std::istringstream in(line);
        Event e;
        std::string verb;
        if (!(in >> e.time)) {
            // A line without a number is fine if it is blank or held only a comment. The \r covers
            // files with Windows line ends.
            if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
            error = "line " + std::to_string(number) + ": expected a time in seconds";
            return false;
        }
        if (e.time < 0 || !(in >> verb)) {
            error = "line " + std::to_string(number) + ": expected a time and a command";
            return false;
        }
        bool ok = true;
        if (verb == "key") {
            std::string how, name;
            ok = static_cast<bool>(in >> how >> name) && keyByName(name, e.key);
            if (how == "down")
                e.kind = Event::Kind::KeyDown;
            else if (how == "up")
                e.kind = Event::Kind::KeyUp;
            else if (how == "tap")
                e.kind = Event::Kind::KeyTap;
            else
                ok = false;
        } else if (verb == "tap") {
            e.kind = Event::Kind::Tap;
            ok = fraction(in, e.at);
        } else if (verb == "touch") {
            std::string how;
            ok = static_cast<bool>(in >> how >> e.finger) && e.finger >= 0 && e.finger < kMaxFingers &&
                 fraction(in, e.at);
            if (how == "down")
                e.kind = Event::Kind::TouchDown;
            else if (how == "move")
                e.kind = Event::Kind::TouchMove;
            else if (how == "up")
                e.kind = Event::Kind::TouchUp;
            else
                ok = false;
        } else {
            ok = false;
        }
        std::string extra;
        // Leftover words make the line an error: "2 key tap W" is read, "2 key tap W D" is not.
        if (ok && (in >> extra)) ok = false;
        if (!ok) {
            error = "line " + std::to_string(number) + ": cannot read \"" + line + "\"";
            return false;
        }
        parsed.push_back(e);
    }
    // The sort is stable, so events with the same time keep their order in the file, such as a
    // down before its up.
    std::stable_sort(parsed.begin(), parsed.end(),
                     [](const Event& a, const Event& b) { return a.time < b.time; });
    events_ = std::move(parsed);
    next_ = 0;
    return true;
}

bool InputScript::load(const std::string& path, std::string& error) {
    std::error_code ec;
    // On some systems a folder can be opened as a stream, so it is ruled out first. The error code
    // form does not throw.
    if (std::filesystem::is_directory(path, ec)) {
        error = "is a folder, not an input script";
        return false;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "cannot read " + path;
        return false;
    }
    // Read in pieces up to the limit: a device such as /dev/zero never ends.
    std::string text;
    char chunk[65536];
    // The last read usually comes up short and fails, yet gcount() still tells how much arrived. A
    // file of 70000 bytes comes as 65536 and then 4464.
    while (in.read(chunk, sizeof chunk) || in.gcount() > 0) {
        text.append(chunk, static_cast<size_t>(in.gcount()));
        // Checked after each piece, so memory use goes at most one piece past the limit.
        if (text.size() > kMaxBytes) {
            error = "larger than " + std::to_string(kMaxBytes >> 20) + " MiB; not an input script";
            return false;
        }
    }
    // Reaching the end of the file is normal; only bad() signals a real read error.
    if (in.bad()) {
        error = "cannot read " + path;
        return false;
    }
    return parse(text, error);
}

void InputScript::install(std::function<glm::vec2()> screen) {
    screen_ = std::move(screen);
    Runtime::get().addSystem(this, -100);
}

void InputScript::input() {
    // Asked for on each call, so a resized window is followed. Without a callback the size is
    // taken as 1280 by 720.
    const glm::vec2 size = screen_ ? screen_() : glm::vec2(1280, 720);
    // Scripts count y from the top and Input counts it from the bottom. On 1280 by 720, (0.25,
    // 0.25) becomes (320, 540).
    auto pixels = [&](glm::vec2 f) { return glm::vec2(f.x * size.x, (1.0f - f.y) * size.y); };
    // Releases go out before new events, so a key tapped again in this call is up first and gets a
    // fresh press edge.
    for (const PendingUp& up : pendingUps_) {
        if (up.isKey)
            Input::keyUp(up.key);
        else {
            Input::touchUp(0, up.pos);
            Input::mouseButton(0, false);
        }
    }
    pendingUps_.clear();
    // The frame about to run reaches this time. Unscaled, so a script can pause the game and go on.
    const double now = Runtime::get().realTime() + static_cast<double>(Time::unscaledDeltaTime());
    // After a long frame several events may be due, and all are sent in order. The small margin
    // lets an event at 0.3 fire when rounding puts the time at 0.29999999.
    while (next_ < events_.size() && events_[next_].time <= now + 1e-6) {
        const Event& e = events_[next_++];
        const glm::vec2 p = pixels(e.at);
        switch (e.kind) {
        case Event::Kind::KeyDown:
            Input::keyDown(e.key);
            break;
        case Event::Kind::KeyUp:
            Input::keyUp(e.key);
            break;
        case Event::Kind::KeyTap:
            Input::keyDown(e.key);
            // Releasing in the same call would leave the key never held when game code asks
            // getKey().
            pendingUps_.push_back({true, e.key, {}});
            break;
        case Event::Kind::Tap:
            // The pointer moves first so that the press happens at the right spot. A tap feeds
            // both mouse and finger 0, while the touch commands feed only touches.
            Input::mouseMove(p);
            Input::mouseButton(0, true);
            Input::touchDown(0, p);
            // The key is just a filler here, since the false flag makes the release use the
            // position instead.
            pendingUps_.push_back({false, Key::Count, p});
            break;
        case Event::Kind::TouchDown:
            Input::touchDown(e.finger, p);
            break;
        case Event::Kind::TouchMove:
            Input::touchMove(e.finger, p);
            break;
        case Event::Kind::TouchUp:
            Input::touchUp(e.finger, p);
            break;
        }
    }
}

} // namespace eng
