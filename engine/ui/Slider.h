#pragma once
// A value in [minValue, maxValue] set by dragging; the fill and handle follow it.
#include "engine/math/Color.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/UiEvent.h"

#include <functional>

namespace eng::ui {

class Image;
class RectTransform;

class Slider : public Selectable {
  public:
    enum class Direction { LeftToRight, RightToLeft, BottomToTop, TopToBottom };

    UiEvent<float> onValueChanged;
    Ref<RectTransform> fillRect;   ///< anchored from the start to the value
    Ref<RectTransform> handleRect; ///< anchored at the value
    Direction direction = Direction::LeftToRight;

    float minValue() const { return min_; }
    float maxValue() const { return max_; }
    bool wholeNumbers() const { return whole_; }
    void setMinValue(float v) {
        min_ = v;
        set(value_, false);
    }
    void setMaxValue(float v) {
        max_ = v;
        set(value_, false);
    }
    void setWholeNumbers(bool on) {
        whole_ = on;
        set(value_, false);
    }

    float value() const { return value_; }
    /// Clamps (and rounds, with whole numbers), then raises onValueChanged if it changed.
    void setValue(float v) { set(v, true); }
    void setValueWithoutNotify(float v) { set(v, false); }
    float normalizedValue() const;
    void setNormalizedValue(float t);

    /// When set, the fill image (and the handle's graphic) take this colour of
    /// the normalized value; pass a gradient's evaluate.
    std::function<glm::vec4(float)> fillGradient;
    /// Colours the fill and handle from `g` (copied) at the normalized value.
    void setFillGradient(const eng::Gradient& g) {
        fillGradient = [g](float t) {
            const eng::Color c = g.evaluate(t);
            return glm::vec4(c.r, c.g, c.b, c.a);
        };
        updateVisuals();
    }

    bool wantsDrag() const override { return isInteractable(); }
    void onPointerDown(const PointerEventData& e) override;
    void onDrag(const PointerEventData& e) override;
    void start() override { updateVisuals(); }

    void updateVisuals();

  private:
    void set(float v, bool notify);
    void setFromPointer(glm::vec2 canvasPos);
    float min_ = 0, max_ = 1, value_ = 0;
    bool whole_ = false;
};

} // namespace eng::ui
