/*
 * Turns control points into a closed polyline and answers queries by distance or by nearest point.
 * The constructor does all the building in a fixed order: clean the points, sample the curve, sum
 * the lengths, then bound runs of segments with spheres. The queries only read those arrays.
 * Distance queries go through wrap and segmentAt, then use the segment found; closestDistance uses
 * the spheres to avoid measuring every segment.
 */
#include "engine/math/LoopSpline.h"

#include <algorithm>
#include <cmath>

namespace eng {

namespace {

// Knot spacing of the centripetal form: the square root of the chord length.
float knot(glm::vec3 a, glm::vec3 b) {
    // The floor keeps coincident points from giving a zero knot interval, which catmullRom would
    // divide by. A chord of 4 gives an interval of 2.
    return std::max(std::sqrt(glm::length(b - a)), 1e-4f);
}

// Barry-Goldman evaluation of the span p1..p2 at u in [0, 1].
glm::vec3 catmullRom(glm::vec3 p0, glm::vec3 p1, glm::vec3 p2, glm::vec3 p3, float u) {
    const float t0 = 0, t1 = t0 + knot(p0, p1), t2 = t1 + knot(p1, p2), t3 = t2 + knot(p2, p3);
    const float t = t1 + (t2 - t1) * u;
    // Repeated linear blends: three over single spans, two over pairs of spans, then one over the
    // middle span. At u = 0 a1 and a2 are both p1, so the result is p1; at u = 1 it is p2 in the
    // same way.
    const glm::vec3 a1 = (t1 - t) / (t1 - t0) * p0 + (t - t0) / (t1 - t0) * p1;
    const glm::vec3 a2 = (t2 - t) / (t2 - t1) * p1 + (t - t1) / (t2 - t1) * p2;
    const glm::vec3 a3 = (t3 - t) / (t3 - t2) * p2 + (t - t2) / (t3 - t2) * p3;
    const glm::vec3 b1 = (t2 - t) / (t2 - t0) * a1 + (t - t0) / (t2 - t0) * a2;
    const glm::vec3 b2 = (t3 - t) / (t3 - t1) * a2 + (t - t1) / (t3 - t1) * a3;
    return (t2 - t) / (t2 - t1) * b1 + (t - t1) / (t2 - t1) * b2;
}

} // namespace

LoopSpline::LoopSpline(std::vector<glm::vec3> points, float step) {
    // Repeated points would make zero-length spans; drop them.
    for (const glm::vec3& p : points)
        if (points_.empty() || glm::length(p - points_.back()) > 1e-3f) points_.push_back(p);
    // The loop closes itself, so a last point that repeats the first is dropped too.
    while (points_.size() > 1 && glm::length(points_.front() - points_.back()) <= 1e-3f)
        points_.pop_back();
    // Leaves samples_ empty, which is what empty() reports, but keeps points_ for pointAtDistance
    // to fall back on.
    if (points_.size() < 3) return;
    step = std::isfinite(step) && step > 0.01f ? step : 0.5f;

    const size_t n = points_.size();
    for (size_t i = 0; i < n; ++i) {
        // Adding n before subtracting 1 avoids unsigned underflow at i = 0. With four points, span
        // 0 uses points 3, 0, 1, 2 and span 3 uses 2, 3, 0, 1.
        const glm::vec3 p0 = points_[(i + n - 1) % n], p1 = points_[i], p2 = points_[(i + 1) % n],
                        p3 = points_[(i + 2) % n];
        // Counted from the straight chord: 1.2 at step 0.5 gives 3 parts. A bulging span can
        // therefore have samples slightly further apart than step.
        const int parts = std::max(1, static_cast<int>(std::ceil(glm::length(p2 - p1) / step)));
        // u = 1 is left out because the next span starts with that same point.
        for (int k = 0; k < parts; ++k)
            samples_.push_back(catmullRom(p0, p1, p2, p3, static_cast<float>(k) / static_cast<float>(parts)));
    }
    // Copying the first sample closes the loop exactly, with no rounding gap.
    samples_.push_back(samples_.front());
    distances_.resize(samples_.size());
    distances_[0] = 0;
    for (size_t i = 1; i < samples_.size(); ++i)
        distances_[i] = distances_[i - 1] + glm::length(samples_[i] - samples_[i - 1]);
    length_ = distances_.back();
    const size_t segments = samples_.size() - 1;
    for (size_t first = 0; first < segments; first += kChunk) {
        // Neighbouring runs share a boundary sample, so each sphere encloses its segments whole.
        // 70 segments make runs of 32, 32 and 6.
        const size_t last = std::min(first + kChunk, segments); // its last segment ends here
        glm::vec3 lo = samples_[first], hi = lo;
        for (size_t i = first; i <= last; ++i) {
            lo = glm::min(lo, samples_[i]);
            hi = glm::max(hi, samples_[i]);
        }
        const glm::vec3 centre = (lo + hi) * 0.5f;
        float radius = 0;
        for (size_t i = first; i <= last; ++i)
            radius = std::max(radius, glm::length(samples_[i] - centre));
        // Rounding in the distances below stays far under this.
        radius += 0.01f + 1e-4f * (glm::length(centre) + radius);
        // Run c must start at segment c * kChunk; closestDistance depends on that.
        chunks_.push_back({centre, radius});
    }
}

float LoopSpline::wrap(float distance) const {
    if (length_ <= 0 || !std::isfinite(distance)) return 0;
    const float d = std::fmod(distance, length_);
    // On a lap of 10, -3 gives 7. A tiny negative remainder can round up to the full length, and 0
    // is returned then to keep the range half-open.
    return d < 0 ? (d + length_ < length_ ? d + length_ : 0.0f) : d;
}

size_t LoopSpline::segmentAt(float wrapped) const {
    // The last sample whose running length is not beyond `wrapped`.
    const auto it = std::upper_bound(distances_.begin(), distances_.end(), wrapped);
    const size_t i = static_cast<size_t>(std::max<std::ptrdiff_t>(0, (it - distances_.begin()) - 1));
    // Needs at least two samples, so callers test empty() first. The limit keeps i + 1 a valid
    // index.
    return std::min(i, samples_.size() - 2);
}

glm::vec3 LoopSpline::pointAtDistance(float distance) const {
    if (empty()) return points_.empty() ? glm::vec3(0.0f) : points_.front();
    const float d = wrap(distance);
    const size_t i = segmentAt(d);
    const float span = distances_[i + 1] - distances_[i];
    const float u = span > 0 ? (d - distances_[i]) / span : 0.0f;
    return samples_[i] + (samples_[i + 1] - samples_[i]) * u;
}

glm::vec3 LoopSpline::directionAtDistance(float distance) const {
    if (empty()) return {0, 0, 1};
    const size_t i = segmentAt(wrap(distance));
    // The direction is that of the flattened segment, so it changes in steps at the samples.
    const glm::vec3 d = samples_[i + 1] - samples_[i];
    const float len = glm::length(d);
    return len > 0 ? d / len : glm::vec3(0, 0, 1);
}

float LoopSpline::closestDistance(glm::vec3 p) const {
    if (empty()) return 0;
    const size_t segments = samples_.size() - 1;
    auto distance2 = [&](size_t i, float& u) {
        const glm::vec3 a = samples_[i], ab = samples_[i + 1] - a;
        const float len2 = glm::dot(ab, ab);
        // The clamp keeps the foot of the perpendicular within the segment's ends.
        u = len2 > 0 ? std::clamp(glm::dot(p - a, ab) / len2, 0.0f, 1.0f) : 0.0f;
        const glm::vec3 q = a + ab * u;
        return glm::dot(p - q, p - q);
    };
    // A first bound from the run whose sphere is nearest; then, in order, every run that
    // may come within it. The first segment at the least distance wins, as in a plain scan
    // of them all: a run passed over lies wholly beyond the bound, so holds no such segment.
    size_t nearest = 0;
    float nearestGap = INFINITY;
    for (size_t c = 0; c < chunks_.size(); ++c) {
        // The gap is negative when p is inside the sphere.
        const float gap = glm::length(p - glm::vec3(chunks_[c])) - chunks_[c].w;
        if (gap < nearestGap) {
            nearestGap = gap;
            nearest = c;
        }
    }
    float bound = INFINITY, u = 0;
    for (size_t i = nearest * kChunk; i < std::min((nearest + 1) * kChunk, segments); ++i)
        bound = std::min(bound, distance2(i, u));
    float best = INFINITY, bestDistance = 0;
    for (size_t c = 0; c < chunks_.size(); ++c) {
        const float gap = glm::length(p - glm::vec3(chunks_[c])) - chunks_[c].w;
        // A negative gap must not be squared: -5 would become 25 and wrongly rule out a run that
        // holds p. With bound 9, a gap of 4 gives 16 and the run is skipped.
        if (gap > 0 && gap * gap > bound) continue;
        for (size_t i = c * kChunk; i < std::min((c + 1) * kChunk, segments); ++i) {
            const float d2 = distance2(i, u);
            if (d2 < best) {
                best = d2;
                bestDistance = distances_[i] + (distances_[i + 1] - distances_[i]) * u;
            }
        }
    }
    // A match at the closing sample has the full length as its distance, which wraps to 0.
    return wrap(bestDistance);
}

} // namespace eng
