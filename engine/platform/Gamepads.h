#pragma once
// Game controllers through SDL's game-controller API, fed into eng::Input.
// Pads may come and go while the game runs; the first one plugged in plays,
// and when it goes the next one still plugged in takes over.
#include <vector>

union SDL_Event;
struct _SDL_GameController;

namespace eng {

class Gamepads {
  public:
    /// Stick travel (0..1 of full tilt) read as no tilt at all; the rest is rescaled to 0..1.
    static constexpr float kStickDeadZone = 0.2f;
    static constexpr float kTriggerDeadZone = 0.05f;

    Gamepads() = default;
    ~Gamepads();
    Gamepads(const Gamepads&) = delete;
    Gamepads& operator=(const Gamepads&) = delete;

    /// Starts SDL's controller subsystem and opens the pads already plugged in.
    /// False (one line logged) when SDL cannot; the game then plays without pads.
    bool init();
    /// Hot-plugging and buttons; give it every event of the frame.
    void handleEvent(const SDL_Event& e);
    /// Reads the sticks and triggers of the playing pad into eng::Input; once a frame.
    void update();
    int connected() const { return static_cast<int>(pads_.size()); }

  private:
    void open(int deviceIndex);
    void close(int instanceId);
    struct Pad {
        _SDL_GameController* controller;
        int instanceId;
    };
    std::vector<Pad> pads_; // in the order they were plugged in
    bool started_ = false;
};

} // namespace eng
