#pragma once
// Marks the road behind a wheel that slides sideways: each physics step above
// `startSlipValue` adds a point to the car's Skidmarks; a step below ends the strip.
#include "engine/physics/WheelCollider.h"
#include "engine/scene/Component.h"
#include "engine/scene/GameObject.h"

#include <cstdint>

class Skidmarks;

class WheelSkidmarks : public eng::Component {
  public:
    eng::Ref<eng::GameObject> skidCaller;
    float startSlipValue = 0.4f;
    eng::Ref<Skidmarks> skidmarks;
    std::int32_t lastSkidmark = -1;
    eng::Ref<eng::WheelCollider> wheel_col;

    void start() override;
    void fixedUpdate() override;
};
