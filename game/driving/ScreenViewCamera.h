#pragma once
// While a world-space screen is in use the view glides to it, so it fills most of the
// window and can be read and tapped; afterwards it glides back to the player's camera.
#include "engine/scene/Component.h"
#include "engine/scene/Object.h"

#include <functional>
#include <glm/glm.hpp>

namespace eng::ui {
class Canvas;
}

class ScreenViewCamera : public eng::Component {
  public:
    eng::Ref<eng::ui::Canvas> screen;
    /// Asked every frame: whether the player is using the screen.
    std::function<bool()> inUse;
    /// Share of the view the screen fills along its tighter side.
    float screenFill = 0.85f;
    /// Share of the spare width beside the screen that it moves to the right, so the
    /// joystick at the bottom left does not cover its buttons.
    float slideRight = 0.9f;
    /// Share of the view's height at the bottom kept clear of the screen (the subtitle
    /// strip lies there); the screen is framed in the band above it.
    float bottomClear = 0.0f;
    /// Seconds for most of the glide.
    float glideTime = 0.35f;

    void lateUpdate() override;
    /// 0 on the player's camera, 1 framing the screen.
    float Blend() const { return blend_; }

  private:
    float blend_ = 0;
};
