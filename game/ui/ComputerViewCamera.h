#pragma once
// While the computer is in use the view glides to the monitor, so its screen
// fills most of the window, whatever its shape, and can be read and tapped;
// when the player walks off it glides back to the player's camera. It stays above what
// shows along the bottom of the window meanwhile, so nothing covers its buttons.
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
    /// Share of the view's height left free above what shows along the bottom of the window
    /// while the computer is in use: the tutorial's line and the pause menu's "Indietro".
    float bottomMargin = 0.015f;
    /// Seconds for most of the glide.
    float glideTime = 0.35f;

    void lateUpdate() override;
    float Blend() const { return blend_; }
    /// Share of the view's height kept clear at the bottom now (glides with the strip).
    float BottomClear() const { return clear_; }
    /// Metres in front of a screen of `size` metres at which it fills `fill` of a view with this
    /// vertical field (degrees) and aspect, without spilling over either side, in the band
    /// above a bottom share `clear` of the view's height.
    static float FillDistance(glm::vec2 size, float verticalFov, float aspect, float fill, float clear = 0);

  private:
    float blend_ = 0;
    float clear_ = 0;
};
