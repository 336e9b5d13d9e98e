#pragma once
// Placement of a UI element inside its parent's rectangle, by anchors, pivot,
// anchored position and size delta. The computed rect is in canvas pixels with
// the origin at the canvas's bottom-left; it is the source of truth for the UI,
// and the object's Transform local position follows it for the pivot.
#include "engine/scene/Component.h"
#include "engine/ui/Rect.h"

namespace eng::ui {

class Canvas;

class RectTransform : public Component {
  public:
    glm::vec2 anchorMin() const { return anchorMin_; }
    glm::vec2 anchorMax() const { return anchorMax_; }
    glm::vec2 pivot() const { return pivot_; }
    glm::vec2 anchoredPosition() const { return anchoredPosition_; }
    glm::vec2 sizeDelta() const { return sizeDelta_; }
    void setAnchorMin(glm::vec2 v) {
        anchorMin_ = v;
        changed();
    }
    void setAnchorMax(glm::vec2 v) {
        anchorMax_ = v;
        changed();
    }
    void setAnchors(glm::vec2 min, glm::vec2 max) {
        anchorMin_ = min;
        anchorMax_ = max;
        changed();
    }
    void setPivot(glm::vec2 v) {
        pivot_ = v;
        changed();
    }
    void setAnchoredPosition(glm::vec2 v) {
        anchoredPosition_ = v;
        changed();
    }
    void setSizeDelta(glm::vec2 v) {
        sizeDelta_ = v;
        changed();
    }

    /// Lower-left corner relative to the lower-left anchor, in canvas pixels.
    glm::vec2 offsetMin() const { return anchoredPosition_ - sizeDelta_ * pivot_; }
    /// Upper-right corner relative to the upper-right anchor.
    glm::vec2 offsetMax() const { return anchoredPosition_ + sizeDelta_ * (glm::vec2(1.0f) - pivot_); }
    void setOffsetMin(glm::vec2 v);
    void setOffsetMax(glm::vec2 v);
    /// Anchors to the parent's corners with zero offsets: fills the parent.
    void stretchToParent();
    /// Sets the size along one axis (0 x, 1 y) keeping anchors and pivot.
    void setSizeWithCurrentAnchors(int axis, float size);

    /// The element's rectangle in canvas pixels (origin bottom-left).
    Rect rect() const;
    /// Position of the pivot in canvas pixels.
    glm::vec2 pivotPosition() const;
    /// The nearest RectTransform up the parent chain, or nullptr at the canvas.
    RectTransform* parentRect() const;
    /// The canvas this element is drawn on (itself when it holds the Canvas).
    Canvas* canvas() const;

    /// Bumped whenever this element's placement values change.
    unsigned version() const { return version_; }

    void awake() override { changed(); }

  private:
    friend class Canvas;
    void changed();
    Rect computeRect(const Rect& parent) const;

    glm::vec2 anchorMin_{0.5f};
    glm::vec2 anchorMax_{0.5f};
    glm::vec2 pivot_{0.5f};
    glm::vec2 anchoredPosition_{0.0f};
    glm::vec2 sizeDelta_{100.0f};
    unsigned version_ = 0;
};

/// Adds a RectTransform (when missing) to `go` and returns it.
RectTransform* rectOf(GameObject* go);

} // namespace eng::ui
