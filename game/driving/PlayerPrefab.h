#pragma once
// Builds the player of the game scene: the touch controls on their own canvas
// and the figure on its character controller, wired to each other.
#include <glm/glm.hpp>

class InputHandler;
class PlayerController;

namespace playerprefab {

/// The on-screen controls: stick bottom-left; jump, walk/run and enter on the right;
/// the car controls (steer, throttle, brake, hand-brake, boost, exit) shown while driving.
InputHandler* BuildTouchControls();
/// The player standing at `feet` with heading `heading` degrees. Wants a main camera
/// and a SoundHandler in the scene at start.
PlayerController* BuildPlayer(InputHandler* input, glm::vec3 feet, float heading = 0);

} // namespace playerprefab
