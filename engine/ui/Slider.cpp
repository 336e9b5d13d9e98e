/*
 * Keeps a number within two bounds and mirrors it in the anchors of a fill and a handle. Value
 * changes go through set(), which cleans the number, updates the visuals and then notifies if
 * asked. Pointer input takes the reverse path: a position becomes a fraction of the track, then a
 * value.
 */
#include "engine/ui/Slider.h"

#include "engine/scene/GameObject.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"

#include <algorithm>
#include <cmath>

namespace eng::ui {

void Slider::set(float v, bool notify) {
    if (!std::isfinite(v)) v = min_;
    // The bounds may be given in reverse, and std::clamp needs lo <= hi.
    const float lo = std::min(min_, max_), hi = std::max(min_, max_);
    v = std::clamp(v, lo, hi);
    if (whole_) v = std::nearbyint(v);
    const bool changed = v != value_;
    value_ = v;
    // Runs even when the value is unchanged, because a new bound moves the fraction. It precedes
    // the event so listeners find the visuals up to date.
    updateVisuals();
    if (changed && notify) onValueChanged.invoke(v);
}

float Slider::normalizedValue() const {
    if (max_ == min_) return 0.0f;
    // Works for reversed bounds too: min 10, max 0 and value 7.5 give -2.5 / -10 = 0.25.
    return std::clamp((value_ - min_) / (max_ - min_), 0.0f, 1.0f);
}

void Slider::setNormalizedValue(float t) {
    setValue(min_ + (max_ - min_) * std::clamp(t, 0.0f, 1.0f));
}

void Slider::updateVisuals() {
    const float t = normalizedValue();
    const int axis = direction == Direction::LeftToRight || direction == Direction::RightToLeft ? 0 : 1;
    const bool reversed = direction == Direction::RightToLeft || direction == Direction::TopToBottom;
    if (RectTransform* f = fillRect.get()) {
        glm::vec2 a0 = f->anchorMin(), a1 = f->anchorMax();
        // At t = 0.3 the fill spans 0..0.3, or 0.7..1 when reversed; the other axis keeps its
        // anchors.
        a0[axis] = reversed ? 1.0f - t : 0.0f;
        a1[axis] = reversed ? 1.0f : t;
        if (a0 != f->anchorMin() || a1 != f->anchorMax()) f->setAnchors(a0, a1);
        if (fillGradient)
            if (auto* img = f->gameObject()->getComponent<Graphic>()) img->setColor(fillGradient(t));
    }
    if (RectTransform* h = handleRect.get()) {
        glm::vec2 a0 = h->anchorMin(), a1 = h->anchorMax();
        a0[axis] = a1[axis] = reversed ? 1.0f - t : t;
        if (a0 != h->anchorMin() || a1 != h->anchorMax()) h->setAnchors(a0, a1);
        if (fillGradient)
            if (auto* img = h->gameObject()->getComponent<Graphic>()) img->setColor(fillGradient(t));
    }
}

void Slider::setFromPointer(glm::vec2 p) {
    // The area the fill or handle moves in is their parent; else the slider itself.
    RectTransform* area = nullptr;
    if (RectTransform* f = fillRect.get()) area = f->parentRect();
    if (!area)
        if (RectTransform* h = handleRect.get()) area = h->parentRect();
    if (!area) area = rectOf(gameObject());
    const Rect r = area->rect();
    const int axis = direction == Direction::LeftToRight || direction == Direction::RightToLeft ? 0 : 1;
    const float len = r.size()[axis];
    if (len <= 0) return;
    // On a track from 100 to 300, a pointer at 150 gives 0.25, or 0.75 once reversed. Past the
    // ends the value stays at the limit.
    float t = std::clamp((p[axis] - r.min[axis]) / len, 0.0f, 1.0f);
    if (direction == Direction::RightToLeft || direction == Direction::TopToBottom) t = 1.0f - t;
    setNormalizedValue(t);
}

void Slider::onPointerDown(const PointerEventData& e) {
    Selectable::onPointerDown(e);
    if (isInteractable()) setFromPointer(e.position);
}

void Slider::onDrag(const PointerEventData& e) {
    // Checked again here because the slider may be turned off during a drag.
    if (isInteractable()) setFromPointer(e.position);
}

} // namespace eng::ui
