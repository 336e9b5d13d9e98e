#pragma once
// While the computer is in use the view glides to the monitor, so its screen
// fills most of the window, whatever its shape, and can be read and tapped;
// when the player walks off it glides back to the player's camera.
#include "engine/scene/Component.h"
#include "engine/scene/Object.h"

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

class UIHandler;

class ComputerViewCamera : public eng::Component {
  public:
    eng::Ref<UIHandler> computer;
    /// Share of the view the screen fills along its tighter side (the window's shape decides which).
    float screenFill = 0.92f;
    /// Seconds for most of the glide.
    float glideTime = 0.35f;

    void lateUpdate() override;
    float Blend() const { return blend_; }
    /// Metres in front of a screen of `size` metres at which it fills `fill` of a view with this
    /// vertical field (degrees) and aspect, without spilling over either side.
    static float FillDistance(glm::vec2 size, float verticalFov, float aspect, float fill);

  private:
    float blend_ = 0;
};
