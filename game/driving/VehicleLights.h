#pragma once
// Brake lights and blinkers of a vehicle. The driver calls the three toggles every
// frame with the states it wants; the lights themselves keep from flickering:
// brake-light changes closer together than brakeChangeDelay are dropped, and one
// repeating "UpdateBlinkers" cycle blinks whichever blinkers are wanted.
#include "engine/scene/Component.h"
#include "engine/scene/Object.h"

namespace eng {
class GameObject;
}

class VehicleLights : public eng::Component {
  public:
    eng::Ref<eng::GameObject> brakeLights, blinkerRight, blinkerLeft;
    bool leftSteer = false, rightSteer = false;
    /// Seconds since the scene loaded before which brake-light requests are dropped.
    float lastBrakeTime = -999;
    /// Blink half-period, seconds.
    float blinkSpeed = 0.4f;
    /// Shortest time between two brake-light changes, seconds.
    float brakeChangeDelay = 0.25f;

    void start() override;

    void ToggleBrake(bool active);
    void ToggleLeftBlinker(bool active);
    void ToggleRightBlinker(bool active);
    /// One blink: a wanted blinker toggles, an unwanted one goes dark.
    void UpdateBlinkers();

  private:
    void HandleInvokes(bool activate);
};
