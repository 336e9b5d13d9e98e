#include "engine/physics/WheelFrictionCurve.h"

#include <algorithm>
#include <cmath>

namespace eng {
namespace {

float finiteOr(float v, float fallback) {
    return std::isfinite(v) ? v : fallback;
}

} // namespace

float WheelFrictionCurve::evaluate(float slip) const {
    if (!std::isfinite(slip) || slip == 0) return 0;
    // A grip model may divide by a slip that reaches zero: keep the result finite.
    const float k = std::isnan(stiffness) ? 0.0f : std::clamp(stiffness, 0.0f, 1e6f);
    float s1 = std::max(1e-4f, finiteOr(extremumSlip, 1e-4f));
    float v1 = finiteOr(extremumValue, 0);
    float s2 = std::max(1e-4f, finiteOr(asymptoteSlip, 1e-4f));
    float v2 = finiteOr(asymptoteValue, 0);
    if (s2 < s1) {
        std::swap(s1, s2);
        std::swap(v1, v2);
    }
    const float s = std::fabs(slip);
    float value;
    if (s < s1) {
        const float t = s / s1;
        value = v1 * t * (2 - t); // slope 2·v1/s1 at zero, flat at the key point
    } else if (s < s2 && s2 - s1 > 1e-6f) {
        const float u = (s - s1) / (s2 - s1);
        value = v1 + (v2 - v1) * u * u * (3 - 2 * u);
    } else {
        value = v2;
    }
    return std::copysign(k * value, slip);
}

} // namespace eng
