/*
 * Draws antialiased shapes into a float RGBA buffer that holds premultiplied colour. Circles,
 * boxes, lines and arcs are described by a signed distance, while paths are flattened to polygons
 * and filled by scanline; both ways yield a coverage per pixel, which put blends with the Paint's
 * colour at the pixel's centre. Whole canvases can be laid over each other, and shadows and images
 * are drawn by building such a layer first. The current opacity and blend mode apply to all of
 * this drawing, but not to clear. Export turns the result into 8-bit straight alpha.
 */
#include "game/content/Canvas2D.h"

#include <algorithm>
#include <cmath>
#include <glm/geometric.hpp>

namespace art {

namespace {

constexpr float kPi = 3.14159265358979f;
constexpr float kDeg = kPi / 180.0f;

// With the constants first in min and max, a NaN comes out as 0.
float clamp01(float v) {
    return std::min(1.0f, std::max(0.0f, v));
}

// Coverage of a pixel whose centre lies at signed distance d from the edge (negative inside).
float edgeCoverage(float d) {
    // A one-pixel ramp: d = -0.5 gives 1, the edge itself 0.5, and d = 0.5 gives 0.
    return clamp01(0.5f - d);
}

float segmentDistance(vec2 p, vec2 a, vec2 b) {
    vec2 ab = b - a;
    float len2 = glm::dot(ab, ab);
    // Clamping t to the segment's ends is what gives strokes round caps. A segment of no length
    // counts as the point a, so it draws a dot.
    float t = len2 > 0.0f ? clamp01(glm::dot(p - a, ab) / len2) : 0.0f;
    return glm::length(p - (a + ab * t));
}

eng::Color premultiply(eng::Color c) {
    return {c.r * c.a, c.g * c.a, c.b * c.a, c.a};
}

} // namespace

// Takes 0xRRGGBB and ignores the top eight bits: 0xFF8000 gives red 1, green about 0.5 and blue 0.
eng::Color hex(uint32_t rgb, float alpha) {
    return {float((rgb >> 16) & 0xFF) / 255.0f, float((rgb >> 8) & 0xFF) / 255.0f, float(rgb & 0xFF) / 255.0f,
            alpha};
}

// Moves the colour toward white for a positive amount and toward black for a negative one, keeping
// alpha. A channel of 0.6 becomes 0.7 at 0.25 and 0.45 at -0.25. The amount is not clamped, so it
// belongs in -1 to 1.
eng::Color shade(eng::Color c, float amount) {
    eng::Color target = amount >= 0.0f ? eng::Color::white : eng::Color::black;
    float t = std::fabs(amount);
    return {c.r + (target.r - c.r) * t, c.g + (target.g - c.g) * t, c.b + (target.b - c.b) * t, c.a};
}

eng::Color withAlpha(eng::Color c, float alpha) {
    return {c.r, c.g, c.b, alpha};
}

// ---- Paint

Paint Paint::linear(vec2 from, vec2 to, const eng::Gradient& g) {
    Paint p;
    p.kind_ = Kind::Linear;
    p.a_ = from;
    vec2 d = to - from;
    float len2 = glm::dot(d, d);
    // Dividing by the squared length makes the dot product in at() run from 0 at from to 1 at to.
    // From (0,0) to (10,0), b_ is (0.1,0) and the point (5,3) gives 0.5. If both ends coincide,
    // the whole plane gets the first colour.
    p.b_ = len2 > 0.0f ? d / len2 : vec2(0.0f);
    p.bake(g);
    return p;
}

Paint Paint::linear(vec2 from, vec2 to, eng::Color a, eng::Color b) {
    return linear(from, to, eng::Gradient({{a, 0.0f}, {b, 1.0f}}, {{a.a, 0.0f}, {b.a, 1.0f}}));
}

Paint Paint::radial(vec2 centre, float radius, const eng::Gradient& g) {
    Paint p;
    p.kind_ = Kind::Radial;
    p.a_ = centre;
    // A radius of zero or less leaves the scale at 0, so the inner colour is used everywhere.
    p.scale_ = radius > 0.0f ? 1.0f / radius : 0.0f;
    p.bake(g);
    return p;
}

Paint Paint::radial(vec2 centre, float radius, eng::Color inner, eng::Color outer) {
    return radial(centre, radius,
                  eng::Gradient({{inner, 0.0f}, {outer, 1.0f}}, {{inner.a, 0.0f}, {outer.a, 1.0f}}));
}

Paint Paint::sweep(vec2 centre, float startDeg, const eng::Gradient& g) {
    Paint p;
    p.kind_ = Kind::Sweep;
    p.a_ = centre;
    // For a sweep this field holds the start angle in degrees, not a factor.
    p.scale_ = startDeg;
    p.bake(g);
    return p;
}

// Colours are premultiplied after the gradient is evaluated, so at() can mix neighbouring entries
// without colour leaking in from transparent ones.
void Paint::bake(const eng::Gradient& g) {
    table_.resize(256);
    for (int i = 0; i < 256; ++i)
        table_[size_t(i)] = premultiply(g.evaluate(float(i) / 255.0f));
}

eng::Color Paint::at(vec2 p) const {
    float t = 0.0f;
    switch (kind_) {
    case Kind::Solid:
        return premultiply(colour_);
    case Kind::Linear:
        t = glm::dot(p - a_, b_);
        break;
    case Kind::Radial:
        t = glm::length(p - a_) * scale_;
        break;
    case Kind::Sweep: {
        // The remainder keeps its sign, so negative angles are brought back into 0 to 360. With a
        // start of 90, a point at 45 degrees gives -45, then 315, then t = 0.875.
        float deg = std::atan2(p.y - a_.y, p.x - a_.x) / kDeg - scale_;
        deg = std::fmod(deg, 360.0f);
        if (deg < 0.0f) deg += 360.0f;
        t = deg / 360.0f;
        break;
    }
    }
    // Interpolate between table entries so wide gradients do not band.
    float f = clamp01(t) * 255.0f;
    // Capped at 254 so that i + 1 stays inside the table; t = 1 then gives i = 254 with w = 1,
    // which is exactly the last entry.
    int i = std::min(254, int(f));
    float w = f - float(i);
    const eng::Color& c0 = table_[size_t(i)];
    const eng::Color& c1 = table_[size_t(i + 1)];
    return {c0.r + (c1.r - c0.r) * w, c0.g + (c1.g - c0.g) * w, c0.b + (c1.b - c0.b) * w,
            c0.a + (c1.a - c0.a) * w};
}

// ---- Path

std::vector<vec2>& Path::current() {
    // After close() or addPolygon() the next segment begins a new, empty contour; it does not
    // continue from the old one's points.
    if (!open_ || contours_.empty()) {
        contours_.emplace_back();
        open_ = true;
    }
    return contours_.back();
}

Path& Path::moveTo(vec2 p) {
    contours_.push_back({p});
    open_ = true;
    return *this;
}

Path& Path::lineTo(vec2 p) {
    current().push_back(p);
    return *this;
}

Path& Path::quadTo(vec2 c, vec2 p) {
    auto& pts = current();
    // On an empty contour there is no point to start from, so the control point stands in for it.
    vec2 s = pts.empty() ? c : pts.back();
    // One step for about two units of control length, and at least 4: legs of 30 and 30 give 30
    // steps. Curves are flattened here for good, so enlarging the path afterwards shows the
    // facets.
    int n = std::max(4, int(glm::length(c - s) + glm::length(p - c)) / 2);
    // Starts at 1 because the curve's start is already the contour's last point.
    for (int i = 1; i <= n; ++i) {
        float t = float(i) / float(n), u = 1.0f - t;
        pts.push_back(u * u * s + 2.0f * u * t * c + t * t * p);
    }
    return *this;
}

Path& Path::cubicTo(vec2 c1, vec2 c2, vec2 p) {
    auto& pts = current();
    vec2 s = pts.empty() ? c1 : pts.back();
    int n = std::max(6, int(glm::length(c1 - s) + glm::length(c2 - c1) + glm::length(p - c2)) / 2);
    for (int i = 1; i <= n; ++i) {
        float t = float(i) / float(n), u = 1.0f - t;
        pts.push_back(u * u * u * s + 3.0f * u * u * t * c1 + 3.0f * u * t * t * c2 + t * t * t * p);
    }
    return *this;
}

Path& Path::arcTo(vec2 centre, float radius, float startDeg, float endDeg) {
    auto& pts = current();
    // Steps are about 1.5 units long: 90 degrees at radius 30 is an arc of 47.1, hence 31 steps.
    // The arc's first point is added as well, so a straight line joins it to whatever came before.
    int n = std::max(8, int(std::fabs(endDeg - startDeg) * kDeg * radius / 1.5f));
    for (int i = 0; i <= n; ++i) {
        float a = (startDeg + (endDeg - startDeg) * float(i) / float(n)) * kDeg;
        pts.push_back(centre + radius * vec2(std::cos(a), std::sin(a)));
    }
    return *this;
}

// Adds no point, since fillPath joins the last point of each contour to its first anyway.
Path& Path::close() {
    open_ = false;
    return *this;
}

Path& Path::addPolygon(const std::vector<vec2>& points) {
    contours_.push_back(points);
    open_ = false;
    return *this;
}

Path& Path::addCircle(vec2 centre, float radius) {
    return addEllipse(centre, {radius, radius});
}

Path& Path::addEllipse(vec2 centre, vec2 radii) {
    std::vector<vec2> pts;
    int n = std::max(64, int(2.0f * kPi * std::max(radii.x, radii.y) / 1.5f));
    // Stops before n, as the point at 360 degrees would repeat the first.
    for (int i = 0; i < n; ++i) {
        float a = 2.0f * kPi * float(i) / float(n);
        pts.push_back(centre + vec2(radii.x * std::cos(a), radii.y * std::sin(a)));
    }
    return addPolygon(pts);
}

Path& Path::addRoundedRect(vec2 min, vec2 size, float r) {
    vec2 max = min + size;
    return addRoundedPolygon({min, {max.x, min.y}, max, {min.x, max.y}}, {r, r, r, r});
}

Path& Path::addRoundedPolygon(const std::vector<vec2>& points, const std::vector<float>& radii) {
    std::vector<vec2> out;
    size_t n = points.size();
    for (size_t i = 0; i < n; ++i) {
        // Adding n before subtracting 1 keeps the unsigned index from wrapping below zero at the
        // first corner.
        vec2 prev = points[(i + n - 1) % n], p = points[i], next = points[(i + 1) % n];
        float r = i < radii.size() ? radii[i] : 0.0f;
        if (r <= 0.0f) {
            out.push_back(p);
            continue;
        }
        // Cut the corner back by r along each side (at most half a side) and bend with a quadratic.
        vec2 d0 = prev - p, d1 = next - p;
        float l0 = glm::length(d0), l1 = glm::length(d1);
        // A corner that coincides with a neighbour stays sharp, because the directions below
        // divide by these lengths.
        if (l0 <= 0.0f || l1 <= 0.0f) {
            out.push_back(p);
            continue;
        }
        // Limiting each cut to half the side keeps two neighbouring corners from overlapping: on a
        // side of 10 with r = 8, both cut 5 and meet in the middle.
        float c0 = std::min(r, l0 * 0.5f), c1 = std::min(r, l1 * 0.5f);
        vec2 s = p + d0 / l0 * c0, e = p + d1 / l1 * c1;
        int steps = std::max(4, int(r / 1.5f));
        for (int k = 0; k <= steps; ++k) {
            float t = float(k) / float(steps), u = 1.0f - t;
            out.push_back(u * u * s + 2.0f * u * t * p + t * t * e);
        }
    }
    return addPolygon(out);
}

// Positive angles turn +x toward +y. Like translate and scale, this changes only the points
// already in the path, so the order of calls matters.
Path& Path::rotate(float degrees, vec2 pivot) {
    float c = std::cos(degrees * kDeg), s = std::sin(degrees * kDeg);
    for (auto& contour : contours_)
        for (auto& p : contour) {
            vec2 d = p - pivot;
            p = pivot + vec2(d.x * c - d.y * s, d.x * s + d.y * c);
        }
    return *this;
}

Path& Path::translate(vec2 d) {
    for (auto& contour : contours_)
        for (auto& p : contour)
            p += d;
    return *this;
}

// A negative factor on one axis mirrors the path and so reverses its winding direction.
Path& Path::scale(vec2 s, vec2 pivot) {
    for (auto& contour : contours_)
        for (auto& p : contour)
            p = pivot + (p - pivot) * s;
    return *this;
}

Path starPath(vec2 centre, float outer, float inner, int points, float rotationDeg) {
    std::vector<vec2> pts;
    // Outer and inner points alternate, starting with a tip at rotationDeg. Five points give ten
    // vertices, 36 degrees apart.
    for (int i = 0; i < points * 2; ++i) {
        float a = (rotationDeg + 180.0f * float(i) / float(points)) * kDeg;
        float r = (i % 2 == 0) ? outer : inner;
        pts.push_back(centre + r * vec2(std::cos(a), std::sin(a)));
    }
    Path p;
    p.addPolygon(pts);
    return p;
}

Path heartPath(vec2 c, float s) {
    // Two lobes meeting in a point, in a unit box scaled by s (the heart's width).
    auto P = [&](float x, float y) { return c + vec2(x, y) * s; };
    Path p;
    // Starts at the bottom tip and returns to it, passing the notch at -0.28. The tip has the
    // larger y, so the heart stands upright where y grows downward.
    p.moveTo(P(0.0f, 0.42f))
        .cubicTo(P(-0.18f, 0.26f), P(-0.5f, 0.06f), P(-0.5f, -0.16f))
        .cubicTo(P(-0.5f, -0.36f), P(-0.34f, -0.46f), P(-0.24f, -0.46f))
        .cubicTo(P(-0.12f, -0.46f), P(-0.03f, -0.4f), P(0.0f, -0.28f))
        .cubicTo(P(0.03f, -0.4f), P(0.12f, -0.46f), P(0.24f, -0.46f))
        .cubicTo(P(0.34f, -0.46f), P(0.5f, -0.36f), P(0.5f, -0.16f))
        .cubicTo(P(0.5f, 0.06f), P(0.18f, 0.26f), P(0.0f, 0.42f))
        .close();
    return p;
}

Path gearPath(vec2 centre, float outer, float root, int teeth, float rotationDeg) {
    std::vector<vec2> pts;
    // The fractions below are shares of this step. With 12 teeth it is 30 degrees, so a tooth is
    // 12 degrees wide at its root (0.3 to 0.7) and 4.8 at its top (0.42 to 0.58).
    float step = 360.0f / float(teeth);
    auto at = [&](float deg, float r) {
        float a = (rotationDeg + deg) * kDeg;
        return centre + r * vec2(std::cos(a), std::sin(a));
    };
    for (int i = 0; i < teeth; ++i) {
        float b = step * float(i);
        // Root arc, flank, flat tooth top, flank: the tooth is narrower at its top.
        for (int k = 0; k <= 3; ++k)
            pts.push_back(at(b + step * (0.0f + 0.1f * float(k)), root));
        pts.push_back(at(b + step * 0.42f, outer));
        pts.push_back(at(b + step * 0.58f, outer));
        pts.push_back(at(b + step * 0.7f, root));
        pts.push_back(at(b + step * 0.85f, root));
    }
    Path p;
    std::vector<float> radii(pts.size(), 1.2f);
    p.addRoundedPolygon(pts, radii);
    return p;
}

// ---- Canvas2D

Canvas2D::Canvas2D(int width, int height)
    : width_(std::max(0, width)), height_(std::max(0, height)),
      px_(size_t(width_) * size_t(height_) * 4, 0.0f) {}

void Canvas2D::clear(eng::Color c) {
    eng::Color p = premultiply(c);
    for (size_t i = 0; i < px_.size(); i += 4) {
        px_[i] = p.r;
        px_[i + 1] = p.g;
        px_[i + 2] = p.b;
        px_[i + 3] = p.a;
    }
}

// The box is half-open and one pixel larger on each side to leave room for the soft edge. A shape
// wholly off the canvas gives an empty range, so the loops over it do nothing.
Canvas2D::Box Canvas2D::clip(float minX, float minY, float maxX, float maxY) const {
    Box b;
    b.x0 = std::max(0, int(std::floor(minX)) - 1);
    b.y0 = std::max(0, int(std::floor(minY)) - 1);
    b.x1 = std::min(width_, int(std::ceil(maxX)) + 1);
    b.y1 = std::min(height_, int(std::ceil(maxY)) + 1);
    return b;
}

// Does not check x and y; callers stay within a box from clip.
void Canvas2D::put(int x, int y, float coverage, const Paint& paint) {
    coverage *= opacity_;
    if (coverage <= 0.0f) return;
    float* d = &px_[(size_t(y) * size_t(width_) + size_t(x)) * 4];
    eng::Color s = paint.at({float(x) + 0.5f, float(y) + 0.5f});
    if (blend_ == Blend::Erase) {
        // Erasing uses only the paint's alpha. All four channels shrink together, which keeps the
        // stored colour premultiplied.
        float keep = 1.0f - clamp01(coverage * s.a);
        for (int k = 0; k < 4; ++k)
            d[k] *= keep;
        return;
    }
    // Source-over on premultiplied values: opaque red at coverage 0.5 on opaque blue leaves (0.5,
    // 0, 0.5, 1).
    float a = s.a * coverage;
    float keep = 1.0f - a;
    d[0] = s.r * coverage + d[0] * keep;
    d[1] = s.g * coverage + d[1] * keep;
    d[2] = s.b * coverage + d[2] * keep;
    d[3] = a + d[3] * keep;
}

// dist receives the pixel's centre and must return a distance in pixels, negative inside the
// shape.
template <class Dist> void Canvas2D::coverDistance(Box box, const Paint& paint, Dist dist) {
    for (int y = box.y0; y < box.y1; ++y)
        for (int x = box.x0; x < box.x1; ++x) {
            float c = edgeCoverage(dist(vec2(float(x) + 0.5f, float(y) + 0.5f)));
            if (c > 0.0f) put(x, y, c, paint);
        }
}

void Canvas2D::fillCircle(vec2 c, float r, const Paint& paint) {
    coverDistance(clip(c.x - r, c.y - r, c.x + r, c.y + r), paint,
                  [&](vec2 p) { return glm::length(p - c) - r; });
}

void Canvas2D::strokeCircle(vec2 c, float r, float w, const Paint& paint) {
    // The ring extends half the width to either side of r. With r = 10 and w = 4, a point 11 from
    // the centre has distance -1 and is inside, one at 13 has +1 and is outside.
    float o = r + w * 0.5f;
    coverDistance(clip(c.x - o, c.y - o, c.x + o, c.y + o), paint,
                  [&](vec2 p) { return std::fabs(glm::length(p - c) - r) - w * 0.5f; });
}

void Canvas2D::fillEllipse(vec2 c, vec2 radii, const Paint& paint) {
    // Distance approximated by the ellipse's implicit function over its gradient length: exact on the edge,
    // which is all a one-pixel ramp needs.
    coverDistance(clip(c.x - radii.x, c.y - radii.y, c.x + radii.x, c.y + radii.y), paint, [&](vec2 p) {
        vec2 q = (p - c) / radii;
        float f = glm::dot(q, q) - 1.0f;
        vec2 g = 2.0f * q / radii;
        float gl = glm::length(g);
        // At the exact centre the gradient is zero, so a plain inside value replaces the division.
        return gl > 0.0f ? f / gl : -1.0f;
    });
}

namespace {
float roundedBoxDistance(vec2 p, vec2 centre, vec2 half, float r) {
    // A radius above half the shorter side is cut down to it, which turns the box into a pill.
    r = std::min(r, std::min(half.x, half.y));
    vec2 q = glm::abs(p - centre) - (half - vec2(r));
    vec2 m = glm::max(q, vec2(0.0f));
    // The first term measures outside the inner box, the second inside it. With half = (10,5) and
    // r = 2, a point 12 to the right has q = (4,-3) and distance 4 + 0 - 2 = 2.
    return glm::length(m) + std::min(std::max(q.x, q.y), 0.0f) - r;
}
} // namespace

void Canvas2D::fillRoundedRect(vec2 min, vec2 size, float r, const Paint& paint) {
    vec2 half = size * 0.5f, c = min + half;
    coverDistance(clip(min.x, min.y, min.x + size.x, min.y + size.y), paint,
                  [&](vec2 p) { return roundedBoxDistance(p, c, half, r); });
}

void Canvas2D::strokeRoundedRect(vec2 min, vec2 size, float r, float w, const Paint& paint) {
    vec2 half = size * 0.5f, c = min + half;
    float o = w * 0.5f;
    coverDistance(clip(min.x - o, min.y - o, min.x + size.x + o, min.y + size.y + o), paint,
                  [&](vec2 p) { return std::fabs(roundedBoxDistance(p, c, half, r)) - o; });
}

void Canvas2D::strokeLine(vec2 a, vec2 b, float w, const Paint& paint) {
    strokePolyline({a, b}, w, paint);
}

void Canvas2D::strokePolyline(const std::vector<vec2>& pts, float w, const Paint& paint, bool closed) {
    if (pts.empty()) return;
    vec2 lo = pts[0], hi = pts[0];
    for (vec2 p : pts) {
        lo = glm::min(lo, p);
        hi = glm::max(hi, p);
    }
    float o = w * 0.5f;
    // A single point makes one segment from itself to itself, a round dot. A closed line has one
    // segment more than an open one, joining the last point to the first.
    size_t segs = pts.size() == 1 ? 1 : (closed ? pts.size() : pts.size() - 1);
    coverDistance(clip(lo.x - o, lo.y - o, hi.x + o, hi.y + o), paint, [&](vec2 p) {
        // Taking the nearest segment covers each pixel once, so a translucent stroke does not
        // darken at its joints.
        float d = 1e9f;
        for (size_t i = 0; i < segs; ++i)
            d = std::min(d, segmentDistance(p, pts[i], pts[(i + 1) % pts.size()]));
        return d - o;
    });
}

void Canvas2D::strokeArc(vec2 c, float r, float startDeg, float endDeg, float w, const Paint& paint) {
    if (endDeg < startDeg) std::swap(startDeg, endDeg);
    float span = std::min(360.0f, endDeg - startDeg);
    vec2 e0 = c + r * vec2(std::cos(startDeg * kDeg), std::sin(startDeg * kDeg));
    vec2 e1 = c + r * vec2(std::cos(endDeg * kDeg), std::sin(endDeg * kDeg));
    float o = r + w * 0.5f;
    coverDistance(clip(c.x - o, c.y - o, c.x + o, c.y + o), paint, [&](vec2 p) {
        // Angles are measured from the start of the arc, so one that crosses 0 degrees works: for
        // 350 to 370, a pixel at 5 gives -345, then 15, within the span of 20.
        float deg = std::atan2(p.y - c.y, p.x - c.x) / kDeg - startDeg;
        deg = std::fmod(deg, 360.0f);
        if (deg < 0.0f) deg += 360.0f;
        // Beyond the span the nearer end point counts instead, which rounds the caps.
        float d = deg <= span ? std::fabs(glm::length(p - c) - r)
                              : std::min(glm::length(p - e0), glm::length(p - e1));
        return d - w * 0.5f;
    });
}

void Canvas2D::fillPolygon(const std::vector<vec2>& points, const Paint& paint, FillRule rule) {
    Path p;
    p.addPolygon(points);
    fillPath(p, paint, rule);
}

void Canvas2D::fillPath(const Path& path, const Paint& paint, FillRule rule) {
    struct Edge {
        vec2 a, b;
        int dir;
    };
    std::vector<Edge> edges;
    float minX = 1e9f, minY = 1e9f, maxX = -1e9f, maxY = -1e9f;
    for (const auto& contour : path.contours()) {
        size_t n = contour.size();
        if (n < 3) continue;
        for (size_t i = 0; i < n; ++i) {
            vec2 a = contour[i], b = contour[(i + 1) % n];
            minX = std::min(minX, a.x);
            maxX = std::max(maxX, a.x);
            minY = std::min(minY, a.y);
            maxY = std::max(maxY, a.y);
            // Horizontal edges cannot be crossed by a horizontal sub-row, and would divide by zero
            // below.
            if (a.y == b.y) continue;
            // Edges are stored with the smaller y first; dir remembers which way the contour ran,
            // for the winding count.
            edges.push_back(a.y < b.y ? Edge{a, b, 1} : Edge{b, a, -1});
        }
    }
    if (edges.empty()) return;
    Box box = clip(minX, minY, maxX, maxY);
    if (box.x0 >= box.x1 || box.y0 >= box.y1) return;

    // 16 sub-rows per pixel row; along each sub-row the spans are added with exact fractional ends.
    constexpr int kSub = 16;
    constexpr float kW = 1.0f / kSub;
    int span = box.x1 - box.x0;
    std::vector<float> cover(size_t(span) + 2);
    std::vector<std::pair<float, int>> hits;
    // Adds one sub-row's span to cover, clipped and relative to the box. A span from 2.25 to 4.5
    // adds 0.75, 1 and 0.5 of a sub-row to cells 2, 3 and 4.
    auto addSpan = [&](float xa, float xb) {
        xa = std::max(xa, float(box.x0)) - float(box.x0);
        xb = std::min(xb, float(box.x1)) - float(box.x0);
        if (xb <= xa) return;
        int ia = int(xa), ib = int(xb);
        if (ia == ib) {
            cover[size_t(ia)] += (xb - xa) * kW;
            return;
        }
        cover[size_t(ia)] += (float(ia + 1) - xa) * kW;
        for (int i = ia + 1; i < ib; ++i)
            cover[size_t(i)] += kW;
        // An end exactly on the box's right edge gives ib equal to span, where nothing is left to
        // add.
        if (ib < span) cover[size_t(ib)] += (xb - float(ib)) * kW;
    };
    for (int y = box.y0; y < box.y1; ++y) {
        std::fill(cover.begin(), cover.end(), 0.0f);
        bool any = false;
        for (int s = 0; s < kSub; ++s) {
            // Samples the middle of each sub-row, so the first lies 1/32 below the top of the
            // pixel.
            float sy = float(y) + (float(s) + 0.5f) * kW;
            hits.clear();
            for (const Edge& e : edges)
                if (sy >= e.a.y && sy < e.b.y) {
                    // The half-open test counts a vertex shared by two stacked edges once, so no
                    // crossing is doubled or lost.
                    float t = (sy - e.a.y) / (e.b.y - e.a.y);
                    hits.emplace_back(e.a.x + (e.b.x - e.a.x) * t, e.dir);
                }
            if (hits.size() < 2) continue;
            std::sort(hits.begin(), hits.end());
            // Each crossing changes the count by one, so its lowest bit serves the even-odd rule.
            // Where two contours of the same direction overlap, the count is 2: filled under
            // NonZero, a hole otherwise.
            int winding = 0;
            for (size_t i = 0; i + 1 < hits.size(); ++i) {
                winding += hits[i].second;
                bool inside = rule == FillRule::NonZero ? winding != 0 : (winding & 1) != 0;
                if (inside) {
                    addSpan(hits[i].first, hits[i + 1].first);
                    any = true;
                }
            }
        }
        if (!any) continue;
        for (int x = box.x0; x < box.x1; ++x) {
            float c = std::min(1.0f, cover[size_t(x - box.x0)]);
            if (c > 0.0f) put(x, y, c, paint);
        }
    }
}

void Canvas2D::drawCanvas(const Canvas2D& layer, float opacity, vec2 offset) {
    // Offsets are rounded to whole pixels, so the layer is copied without resampling.
    int ox = int(std::lround(offset.x)), oy = int(std::lround(offset.y));
    for (int y = 0; y < layer.height_; ++y) {
        int dy = y + oy;
        if (dy < 0 || dy >= height_) continue;
        for (int x = 0; x < layer.width_; ++x) {
            int dx = x + ox;
            if (dx < 0 || dx >= width_) continue;
            const float* s = &layer.px_[(size_t(y) * size_t(layer.width_) + size_t(x)) * 4];
            float* d = &px_[(size_t(dy) * size_t(width_) + size_t(dx)) * 4];
            float k = opacity * opacity_;
            if (blend_ == Blend::Erase) {
                float keep = 1.0f - clamp01(s[3] * k);
                for (int i = 0; i < 4; ++i)
                    d[i] *= keep;
                continue;
            }
            // The layer is already premultiplied, so scaling all four channels by k is enough to
            // fade it.
            float keep = 1.0f - s[3] * k;
            for (int i = 0; i < 4; ++i)
                d[i] = s[i] * k + d[i] * keep;
        }
    }
}

void Canvas2D::drawShadow(const Canvas2D& layer, vec2 offset, float blur, eng::Color colour) {
    int w = layer.width_, h = layer.height_;
    std::vector<float> a(size_t(w) * size_t(h)), tmp(a.size());
    for (size_t i = 0; i < a.size(); ++i)
        a[i] = layer.px_[i * 4 + 3];
    // Three box passes approximate a Gaussian of this standard deviation.
    int r = std::max(0, int(std::lround(blur * 0.87f)));
    // Averages 2r + 1 pixels along each line with a running sum, so the cost does not grow with r.
    // Pixels beyond the ends count as 0. The two buffers must differ, as source values are read
    // again after their place has been written.
    auto pass = [&](std::vector<float>& src, std::vector<float>& dst, bool horizontal) {
        int len = horizontal ? w : h, lines = horizontal ? h : w;
        float norm = 1.0f / float(2 * r + 1);
        for (int l = 0; l < lines; ++l) {
            auto idx = [&](int i) {
                return horizontal ? size_t(l) * size_t(w) + size_t(i) : size_t(i) * size_t(w) + size_t(l);
            };
            float sum = 0.0f;
            for (int i = -r; i <= r; ++i)
                if (i >= 0 && i < len) sum += src[idx(i)];
            for (int i = 0; i < len; ++i) {
                dst[idx(i)] = sum * norm;
                int out = i - r, in = i + r + 1;
                if (out >= 0) sum -= src[idx(out)];
                if (in < len) sum += src[idx(in)];
            }
        }
    };
    if (r > 0)
        for (int k = 0; k < 3; ++k) {
            // Each round goes to tmp and back, so the result ends up in a.
            pass(a, tmp, true);
            pass(tmp, a, false);
        }
    // The shadow canvas has the layer's size, so blur running past the layer's border is cut off;
    // leave a margin around the shape. Only the shadow is drawn here, not the layer itself.
    Canvas2D shadow(w, h);
    eng::Color c = premultiply(colour);
    for (size_t i = 0; i < a.size(); ++i) {
        shadow.px_[i * 4] = c.r * a[i];
        shadow.px_[i * 4 + 1] = c.g * a[i];
        shadow.px_[i * 4 + 2] = c.b * a[i];
        shadow.px_[i * 4 + 3] = c.a * a[i];
    }
    drawCanvas(shadow, 1.0f, offset);
}

void Canvas2D::drawImage(const Image2D& image, int x0, int y0) {
    // An image whose buffer is too short for its stated size is not drawn at all.
    if (image.rgba.size() < size_t(image.width) * size_t(image.height) * 4) return;
    Canvas2D layer(image.width, image.height);
    for (size_t i = 0; i < layer.px_.size(); i += 4) {
        // Image bytes carry straight alpha, so the colours are multiplied by it to match the
        // canvas.
        float a = float(image.rgba[i + 3]) / 255.0f;
        for (int k = 0; k < 3; ++k)
            layer.px_[i + size_t(k)] = float(image.rgba[i + size_t(k)]) / 255.0f * a;
        layer.px_[i + 3] = a;
    }
    drawCanvas(layer, 1.0f, {float(x0), float(y0)});
}

// The colour comes back premultiplied, as stored; outside the canvas it is clear.
eng::Color Canvas2D::pixel(int x, int y) const {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return eng::Color::clear;
    const float* p = &px_[(size_t(y) * size_t(width_) + size_t(x)) * 4];
    return {p[0], p[1], p[2], p[3]};
}

Image2D Canvas2D::toImage() const {
    Image2D img;
    img.width = width_;
    img.height = height_;
    img.rgba.resize(px_.size());
    auto to8 = [](float v) { return uint8_t(std::lround(clamp01(v) * 255.0f)); };
    for (size_t i = 0; i < px_.size(); i += 4) {
        float a = clamp01(px_[i + 3]);
        // Undoes the premultiplication: red 0.25 at alpha 0.5 becomes 0.5 and is written as 128.
        // Fully transparent pixels get black instead of a division by zero.
        float inv = a > 0.0f ? 1.0f / a : 0.0f;
        for (size_t k = 0; k < 3; ++k)
            img.rgba[i + k] = to8(px_[i + k] * inv);
        img.rgba[i + 3] = to8(a);
    }
    return img;
}

} // namespace art
