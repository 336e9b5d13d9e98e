#pragma once
// Touches, keys and the mouse for the current frame. The platform layer feeds
// it (the desktop maps the left mouse button to finger 0); tests feed it by hand.
#include <glm/glm.hpp>
#include <string>
#include <vector>

namespace eng {

enum class TouchPhase { Began, Moved, Stationary, Ended, Canceled };

struct Touch {
    int fingerId = 0;
    glm::vec2 position{0};      ///< pixels, origin bottom-left (as game engines report)
    glm::vec2 deltaPosition{0}; ///< pixels moved since the last frame
    TouchPhase phase = TouchPhase::Began;
};

enum class Key {
    W,
    A,
    S,
    D,
    E,
    Q,
    R,
    F,
    Space,
    LeftShift,
    RightShift,
    Escape,
    Return,
    Tab,
    Backspace,
    Up,
    Down,
    Left,
    Right,
    Num1,
    Num2,
    Num3,
    F1,
    F12,
    PageUp,
    PageDown,
    Count
};

/// A game controller's buttons, by position on an Xbox-style pad (A at the bottom).
enum class GamepadButton {
    A,
    B,
    X,
    Y,
    Back,
    Start,
    LeftStick,
    RightStick,
    LeftShoulder,
    RightShoulder,
    DpadUp,
    DpadDown,
    DpadLeft,
    DpadRight,
    Count
};
enum class GamepadAxis { LeftX, LeftY, RightX, RightY, LeftTrigger, RightTrigger, Count };

class Input {
  public:
    static int touchCount();
    static const Touch& getTouch(int index);
    static const std::vector<Touch>& touches();

    static bool getKey(Key k);
    static bool getKeyDown(Key k); ///< pressed this frame
    static bool getKeyUp(Key k);   ///< released this frame

    static glm::vec2 mousePosition(); ///< pixels, origin bottom-left
    /// Whether the platform has placed a mouse pointer since the last reset (never on a
    /// headless run or a touch-only device); until then nothing is under the mouse.
    static bool mousePresent();
    static bool getMouseButton(int button);
    static bool getMouseButtonDown(int button);
    static bool getMouseButtonUp(int button);
    static float mouseScrollDelta();
    /// Text typed this frame (UTF-8), for text fields.
    static const std::string& inputString();

    /// Whether a game controller is plugged in (the platform plays the first one).
    static bool gamepadConnected();
    /// Sticks in -1..1 with right and up positive, triggers in 0..1; 0 without a pad.
    static float gamepadAxis(GamepadAxis a);
    static bool getGamepadButton(GamepadButton b);
    static bool getGamepadButtonDown(GamepadButton b); ///< pressed this frame
    static bool getGamepadButtonUp(GamepadButton b);   ///< released this frame

    // --- fed by the platform (or a test), once per frame ---
    /// Ages the previous frame: ended touches go, others become Stationary, key edges clear.
    static void beginFrame();
    static void touchDown(int fingerId, glm::vec2 pos);
    static void touchMove(int fingerId, glm::vec2 pos);
    static void touchUp(int fingerId, glm::vec2 pos, bool canceled = false);
    static void keyDown(Key k);
    static void keyUp(Key k);
    static void mouseMove(glm::vec2 pos);
    static void mouseButton(int button, bool down);
    static void scroll(float delta);
    static void text(const std::string& utf8);
    static void gamepadButton(GamepadButton b, bool down);
    /// Already in the ranges gamepadAxis reports (dead zones are the platform's).
    static void gamepadAxisValue(GamepadAxis a, float value);
    /// A pad unplugged lets go of every button and stick.
    static void setGamepadConnected(bool connected);
    /// Forgets every touch, key, button and stick (focus loss, tests); a pad stays connected.
    static void reset();
};

} // namespace eng
