#pragma once
// The on-screen walking stick: a round base fixed on the screen and a knob that
// follows the finger inside it. Reports the deflection as Horizontal()/Vertical()
// in -1..1 (right and up positive) and lets go to the centre when released.
#include "engine/scene/Component.h"
#include "engine/scene/Object.h"
#include "engine/ui/PointerHandler.h"

#include <functional>
#include <glm/glm.hpp>

namespace eng::ui {
class RectTransform;
}

class FixedJoystick : public eng::Component, public eng::ui::PointerHandler {
  public:
    /// The knob moved by the finger; the joystick's own rect is the base.
    eng::Ref<eng::ui::RectTransform> handle;
    /// How far the knob travels, as a fraction of the base's radius.
    float handleRange = 0.55f;
    /// Deflections shorter than this (0..1) read as zero.
    float deadZone = 0.05f;

    /// Told the finger that grabbed the stick, and when it lets go, so the look
    /// input can leave that finger alone.
    std::function<void(int fingerId)> onGrab;
    std::function<void()> onRelease;

    float Horizontal() const { return value_.x; }
    float Vertical() const { return value_.y; }
    bool IsHeld() const { return finger_ >= 0; }

    bool wantsPress() const override { return true; }
    bool wantsDrag() const override { return true; }
    void onPointerDown(const eng::ui::PointerEventData& e) override;
    void onDrag(const eng::ui::PointerEventData& e) override;
    void onPointerUp(const eng::ui::PointerEventData& e) override;
    void onDisable() override;

  private:
    void follow(glm::vec2 canvasPoint);
    void letGo();
    glm::vec2 value_{0.0f};
    int finger_ = -1;
};
