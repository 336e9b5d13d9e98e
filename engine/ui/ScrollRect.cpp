/*
 * Moves a content rect against a view rect and reports its place as a 0 to 1 position per axis.
 * Drag and wheel input both end in scrollBy, which shifts the anchored position, clamps it and
 * then raises onValueChanged; the normalized setters work out a target position instead. The
 * scroll position is not stored but derived from the two rects, so lateUpdate can clamp again
 * after either one was resized.
 */
#include "engine/ui/ScrollRect.h"

#include "engine/scene/GameObject.h"
#include "engine/ui/RectTransform.h"

namespace eng::ui {

RectTransform* ScrollRect::view() const {
    if (RectTransform* v = viewport.get()) return v;
    return rectOf(gameObject());
}

glm::vec2 ScrollRect::normalizedPosition() const {
    RectTransform* c = content.get();
    if (!c) return {0, 1};
    const Rect v = view()->rect(), r = c->rect();
    glm::vec2 out;
    for (int a = 0; a < 2; ++a) {
        // View 0..100 and content -50..250 leave a room of 200, so the result is (0 + 50) / 200 =
        // 0.25.
        const float room = r.size()[a] - v.size()[a];
        if (room <= 0.0f)
            out[a] = a == 1 ? 1.0f : 0.0f; // fits: shown from the top-left
        else
            out[a] = (v.min[a] - r.min[a]) / room;
    }
    return out;
}

void ScrollRect::setNormalizedPosition(glm::vec2 p) {
    RectTransform* c = content.get();
    if (!c) return;
    const Rect v = view()->rect(), r = c->rect();
    glm::vec2 pos = c->anchoredPosition();
    const bool on[2] = {horizontal, vertical};
    for (int a = 0; a < 2; ++a) {
        const float room = r.size()[a] - v.size()[a];
        if (!on[a] || room <= 0.0f) continue;
        // Inverse of normalizedPosition: 0.25 of a room of 200 puts the content's min edge 50
        // below the view's.
        const float wantMin = v.min[a] - glm::clamp(p[a], 0.0f, 1.0f) * room;
        pos[a] += wantMin - r.min[a];
    }
    if (pos != c->anchoredPosition()) {
        c->setAnchoredPosition(pos);
        // Listeners get the position read back, since p may have been clamped or ignored on an
        // axis.
        onValueChanged.invoke(normalizedPosition());
    }
}

void ScrollRect::setVerticalNormalizedPosition(float v) {
    setNormalizedPosition({normalizedPosition().x, v});
}
void ScrollRect::setHorizontalNormalizedPosition(float h) {
    setNormalizedPosition({h, normalizedPosition().y});
}

void ScrollRect::scrollBy(glm::vec2 delta) {
    RectTransform* c = content.get();
    if (!c) return;
    if (!horizontal) delta.x = 0;
    if (!vertical) delta.y = 0;
    if (delta == glm::vec2(0)) return;
    c->setAnchoredPosition(c->anchoredPosition() + delta);
    // Must come before the event, so that listeners see the clamped position.
    clampContent();
    onValueChanged.invoke(normalizedPosition());
}

void ScrollRect::onScroll(float delta) {
    // Wheel up shows what is above: the content moves down.
    if (vertical)
        scrollBy({0, -delta * scrollSensitivity});
    else
        scrollBy({delta * scrollSensitivity, 0});
}

void ScrollRect::clampContent() {
    RectTransform* c = content.get();
    if (!c) return;
    const Rect v = view()->rect(), r = c->rect();
    glm::vec2 off{0};
    // x: left edges meet when the content fits; else no gap on either side.
    if (r.width() <= v.width())
        off.x = v.min.x - r.min.x;
    else if (r.min.x > v.min.x)
        off.x = v.min.x - r.min.x;
    else if (r.max.x < v.max.x)
        off.x = v.max.x - r.max.x;
    // y: top edges meet when the content fits.
    if (r.height() <= v.height())
        off.y = v.max.y - r.max.y;
    else if (r.max.y < v.max.y)
        off.y = v.max.y - r.max.y;
    else if (r.min.y > v.min.y)
        off.y = v.min.y - r.min.y;
    // The threshold keeps rounding noise from moving the content on each lateUpdate. No event is
    // raised here.
    if (std::abs(off.x) > 1e-4f || std::abs(off.y) > 1e-4f)
        c->setAnchoredPosition(c->anchoredPosition() + off);
}

} // namespace eng::ui
