#pragma once
// Scrolls a content rect inside a viewport by drag and mouse wheel, clamped to
// the content's edges. Give the viewport a RectMask2D to clip the content.
#include "engine/scene/Component.h"
#include "engine/scene/Object.h"
#include "engine/ui/PointerHandler.h"
#include "engine/ui/UiEvent.h"

namespace eng::ui {

class RectTransform;

class ScrollRect : public Component, public PointerHandler {
  public:
    Ref<RectTransform> content;
    /// Defaults to this element's rect.
    Ref<RectTransform> viewport;
    bool horizontal = false;
    bool vertical = true;
    /// Canvas pixels per wheel step.
    float scrollSensitivity = 30.0f;
    UiEvent<glm::vec2> onValueChanged;

    /// 0 at the left / bottom, 1 at the right / top.
    glm::vec2 normalizedPosition() const;
    void setNormalizedPosition(glm::vec2 p);
    float verticalNormalizedPosition() const { return normalizedPosition().y; }
    void setVerticalNormalizedPosition(float v);
    float horizontalNormalizedPosition() const { return normalizedPosition().x; }
    void setHorizontalNormalizedPosition(float v);

    /// Moves the content by `delta` canvas pixels on the enabled axes, then clamps.
    void scrollBy(glm::vec2 delta);
    /// Pulls the content back inside its limits (content smaller than the view
    /// sticks to the top-left).
    void clampContent();

    bool wantsDrag() const override { return true; }
    bool wantsScroll() const override { return true; }
    void onDrag(const PointerEventData& e) override { scrollBy(e.delta); }
    void onScroll(float delta) override;
    void lateUpdate() override { clampContent(); }

  private:
    RectTransform* view() const;
};

} // namespace eng::ui
