#pragma once
// Plays touches and keys at set moments of play, as if a player made
// them: for demos, screenshots of any screen and end-to-end runs.
//
// One command a line; '#' starts a comment. Times are seconds of play (unscaled, a pause counts),
// positions are fractions of the screen from its top-left corner.
//   1.5  key down W          press (and hold) a key
//   3.0  key up W
//   4.0  key tap E           press now, release on the next frame
//   5.0  tap 0.5 0.4         finger 0 touches there and lifts on the next frame
//   6.0  touch down 1 0.2 0.8 / touch move 1 0.3 0.8 / touch up 1 0.3 0.8   (fingers 0..9)
#include "engine/input/Input.h"
#include "engine/scene/Runtime.h"

#include <string>
#include <vector>

namespace eng {

class InputScript : public System {
  public:
    struct Event {
        double time = 0;
        enum class Kind { KeyDown, KeyUp, KeyTap, Tap, TouchDown, TouchMove, TouchUp } kind = Kind::Tap;
        Key key = Key::Count;
        int finger = 0;
        glm::vec2 at{0}; ///< screen fraction from the top-left
    };

    /// Longest script file read; a hand-written one is a few kilobytes.
    static constexpr size_t kMaxBytes = 4u << 20;
    /// Fingers a script may use (0..9), as many as a hand-held screen tracks.
    static constexpr int kMaxFingers = 10;

    /// Reads a script; problems go to `error` as "line N: why" and nothing is kept.
    bool parse(const std::string& text, std::string& error);
    /// Reads the file (a folder, or a file over kMaxBytes, is refused), then parses it.
    bool load(const std::string& path, std::string& error);
    /// The key named as in the script (W, Space, LeftShift, Return, ...).
    static bool keyByName(const std::string& name, Key& out);

    /// Starts feeding the runtime's input each frame; `screen` gives the size in pixels.
    void install(std::function<glm::vec2()> screen);
    void input() override;

    const std::vector<Event>& events() const { return events_; }
    bool finished() const { return next_ >= events_.size() && pendingUps_.empty(); }

  private:
    std::vector<Event> events_;
    size_t next_ = 0;
    struct PendingUp {
        bool isKey;
        Key key;
        glm::vec2 pos;
    };
    std::vector<PendingUp> pendingUps_;
    std::function<glm::vec2()> screen_;
};

} // namespace eng
