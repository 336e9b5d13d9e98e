#pragma once
// Tells an AI car's lamps what its driver is doing: the right blinker while it pulls over
// or turns right, the left one while it turns left or pulls back out onto the road. The
// brake lamps follow the controller's own brake.
#include "engine/scene/Component.h"
#include "engine/scene/GameObject.h"

class AICarManager;
class AIPathFollower;

class AICarSignals : public eng::Component {
  public:
    eng::Ref<AICarManager> driver;
    eng::Ref<AIPathFollower> follower;
    float turnSteer = 0.35f; ///< steering beyond which a turn is signalled
    float pullOutTime = 3;   ///< s of left blinker after leaving the roadside

    void update() override;

  private:
    bool wasPulledOver_ = false;
    float pullOutUntil_ = -1;
};
