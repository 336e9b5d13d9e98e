#pragma once
// Tells an AI car's lights what its driver is doing: the brake lights while it brakes,
// the right blinker while it pulls over or turns right, the left one while it turns left
// or pulls back out onto the road.
#include "engine/scene/Component.h"
#include "engine/scene/GameObject.h"

class AICarManager;
class AIPathFollower;
class VehicleLights;

class AICarSignals : public eng::Component {
  public:
    eng::Ref<AICarManager> driver;
    eng::Ref<AIPathFollower> follower;
    eng::Ref<VehicleLights> lights;
    float turnSteer = 0.35f; ///< steering beyond which a turn is signalled
    float pullOutTime = 3;   ///< s of left blinker after leaving the roadside

    void update() override;

  private:
    bool wasPulledOver_ = false;
    float pullOutUntil_ = -1;
};
