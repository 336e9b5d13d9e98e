/*
 * Draws a hue ring around a saturation and value square and turns pointer positions on them into a
 * colour. A press fixes the zone it began on; that press and the drags after it go through moveTo,
 * which updates hsv_, then the preview, then raises onColorChanged. Drawing and hit testing both
 * take their shapes from geometryOf, so what is seen matches what is touched. The state is held as
 * HSV, since a grey or black in RGB would lose its hue.
 */
#include "engine/ui/ColorPicker.h"

#include "engine/ui/Font.h"
#include "engine/ui/RectTransform.h"

#include <algorithm>
#include <cmath>

namespace eng::ui {
namespace {

constexpr float kTau = 6.28318530718f;
constexpr int kRingSegments = 72;
constexpr int kSquareCells = 8; // a quad is two flat triangles: a grid keeps the blend even

struct Geometry {
    glm::vec2 centre{0.0f};
    float outer = 0.0f, inner = 0.0f;
    Rect square;
};

// The clamp keeps both the ring and the square from vanishing in a rect that has area. For a 200 x
// 200 rect and ringWidth 0.18, outer is 100, inner 82 and half about 52.2, which puts the square's
// corners about 73.8 from the centre, some 8 short of the ring.
Geometry geometryOf(const Rect& r, float ringWidth) {
    Geometry g;
    g.centre = r.center();
    g.outer = std::min(r.width(), r.height()) * 0.5f;
    g.inner = g.outer * (1.0f - std::clamp(ringWidth, 0.02f, 0.9f));
    // Inside the ring with a small gap, so a touch on the square never reads as the ring.
    const float half = g.inner * 0.7071f * 0.9f;
    g.square = {g.centre - glm::vec2(half), g.centre + glm::vec2(half)};
    return g;
}

glm::vec4 vec(Color c) {
    return {c.r, c.g, c.b, c.a};
}

} // namespace

Rect ColorPicker::squareRect() const {
    const RectTransform* rt = rectTransform();
    return rt ? geometryOf(rt->rect(), ringWidth).square : Rect{};
}

// Setting a mid grey while the hue is 0.6 stores {0.6, 0, 0.5}, so raising the saturation later
// brings the old hue back.
void ColorPicker::setColor(Color c) {
    const ColorHsv next = toHsv(c);
    // Greys and black carry no hue: keep the ring where it was.
    hsv_ = {next.s > 0.0f && next.v > 0.0f ? next.h : hsv_.h, next.s, next.v};
    alpha_ = c.a;
    refreshPreview();
}

ColorPicker::Zone ColorPicker::hitTest(glm::vec2 p) const {
    const RectTransform* rt = rectTransform();
    if (!rt) return Zone::None;
    const Geometry g = geometryOf(rt->rect(), ringWidth);
    if (g.square.contains(p)) return Zone::Square;
    const float d = glm::length(p - g.centre);
    return d >= g.inner && d <= g.outer ? Zone::Ring : Zone::None;
}

float ColorPicker::hueAt(glm::vec2 p) const {
    const RectTransform* rt = rectTransform();
    if (!rt) return hsv_.h;
    const glm::vec2 d = p - rt->rect().center();
    if (d == glm::vec2(0.0f)) return hsv_.h;
    // atan2 gives -pi to pi, so the quotient runs from -0.5 to 0.5 and negative angles are lifted
    // by 1: straight down is -0.25, which becomes 0.75.
    const float h = std::atan2(d.y, d.x) / kTau;
    return h < 0.0f ? h + 1.0f : h;
}

glm::vec2 ColorPicker::saturationValueAt(glm::vec2 p) const {
    const Rect sq = squareRect();
    const glm::vec2 size = sq.size();
    // A collapsed square would divide by zero, so the current values stand.
    if (size.x <= 0.0f || size.y <= 0.0f) return {hsv_.s, hsv_.v};
    return glm::clamp((p - sq.min) / size, glm::vec2(0.0f), glm::vec2(1.0f));
}

// Follows the zone stored by the press, not the one under p: a drag that leaves the ring still
// turns the hue, and one that leaves the square sticks to its edge. With Zone::None nothing
// changes, and the early return raises no event.
void ColorPicker::moveTo(glm::vec2 p) {
    const ColorHsv before = hsv_;
    if (dragging_ == Zone::Ring) {
        hsv_.h = hueAt(p);
        // On a grey a hue alone would change nothing visible.
        if (hsv_.s <= 0.0f) hsv_.s = 1.0f;
        if (hsv_.v <= 0.0f) hsv_.v = 1.0f;
    }
    if (dragging_ == Zone::Square) {
        const glm::vec2 sv = saturationValueAt(p);
        hsv_.s = sv.x;
        hsv_.v = sv.y;
    }
    if (before.h == hsv_.h && before.s == hsv_.s && before.v == hsv_.v) return;
    // The swatch is updated before the event, so listeners find it already showing the new colour.
    refreshPreview();
    onColorChanged.invoke(color());
}

void ColorPicker::onPointerDown(const PointerEventData& e) {
    dragging_ = hitTest(e.position);
    moveTo(e.position);
}

void ColorPicker::onDrag(const PointerEventData& e) {
    moveTo(e.position);
}

void ColorPicker::refreshPreview() {
    if (Graphic* g = preview.get()) g->setColor(vec(color()));
}

void ColorPicker::populate(UiMesh& mesh, const Rect& r, glm::vec4 tint) {
    const Geometry g = geometryOf(r, ringWidth);
    const Texture* tex = Font::atlasTexture();
    const glm::vec2 w = Font::whiteUv();
    const glm::vec2 uv[4] = {w, w, w, w};
    const float a = tint.a * color_.a;

    for (int i = 0; i < kRingSegments; ++i) {
        const float h0 = static_cast<float>(i) / static_cast<float>(kRingSegments),
                    h1 = static_cast<float>(i + 1) / static_cast<float>(kRingSegments);
        const glm::vec2 d0{std::cos(h0 * kTau), std::sin(h0 * kTau)},
            d1{std::cos(h1 * kTau), std::sin(h1 * kTau)};
        const glm::vec2 p[4] = {g.centre + d0 * g.inner, g.centre + d0 * g.outer, g.centre + d1 * g.outer,
                                g.centre + d1 * g.inner};
        const glm::vec4 c0 = vec(fromHsv({h0, 1, 1}, a)), c1 = vec(fromHsv({h1, 1, 1}, a));
        // Corners 0 and 1 lie on the h0 edge, 2 and 3 on the h1 edge, so the hue blends along the
        // ring and stays constant across it.
        const glm::vec4 c[4] = {c0, c0, c1, c1};
        mesh.addQuad(tex, p, uv, c);
    }

    const glm::vec2 cell = g.square.size() / static_cast<float>(kSquareCells);
    for (int y = 0; y < kSquareCells; ++y)
        for (int x = 0; x < kSquareCells; ++x) {
            const glm::vec2 lo =
                                g.square.min + cell * glm::vec2(static_cast<float>(x), static_cast<float>(y)),
                            hi = lo + cell;
            const glm::vec2 p[4] = {lo, {hi.x, lo.y}, hi, {lo.x, hi.y}};
            glm::vec4 c[4];
            for (int k = 0; k < 4; ++k) {
                const glm::vec2 sv = (p[k] - g.square.min) / g.square.size();
                c[k] = vec(fromHsv({hsv_.h, sv.x, sv.y}, a));
            }
            mesh.addQuad(tex, p, uv, c);
        }

    // Markers: a dark frame with a light core, readable on any colour.
    const auto marker = [&](glm::vec2 at, float size) {
        mesh.addQuad(tex, Rect{at - glm::vec2(size), at + glm::vec2(size)}, {w.x, w.y, w.x, w.y},
                     {0.05f, 0.05f, 0.05f, a});
        const float in = size * 0.6f;
        mesh.addQuad(tex, Rect{at - glm::vec2(in), at + glm::vec2(in)}, {w.x, w.y, w.x, w.y}, vec(color()));
    };
    const float mid = (g.inner + g.outer) * 0.5f;
    // marker takes half a side, so the ring marker spans 90% of the ring's thickness: with radii
    // 82 and 100, band is 8.1 and the marker 16.2 wide.
    const float band = (g.outer - g.inner) * 0.45f;
    marker(g.centre + glm::vec2(std::cos(hsv_.h * kTau), std::sin(hsv_.h * kTau)) * mid, band);
    marker(g.square.min + g.square.size() * glm::vec2(hsv_.s, hsv_.v), band * 0.8f);
}

} // namespace eng::ui
