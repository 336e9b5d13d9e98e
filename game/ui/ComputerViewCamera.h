#pragma once
// While the computer is in use the view glides to the monitor, so its screen
// fills the display and can be read and tapped; when the player walks off it
// glides back to the player's camera.
#include "engine/scene/Component.h"
#include "engine/scene/Object.h"

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

class UIHandler;

class ComputerViewCamera : public eng::Component {
  public:
    eng::Ref<UIHandler> computer;
    /// Metres in front of the screen where the view stops.
    float viewDistance = 1.15f;
    /// Seconds for most of the glide.
    float glideTime = 0.35f;

    void lateUpdate() override;
    float Blend() const { return blend_; }

  private:
    float blend_ = 0;
};
