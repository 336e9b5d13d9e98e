/*
 * Converts colours between float, 8-bit and HSV forms, blends them, and evaluates gradients. Float
 * arithmetic leaves channels unclamped; the limits are applied where a value becomes bytes or HSV.
 * A gradient sorts its two key lists once in setKeys, and evaluate relies on that order when it
 * samples colour and alpha separately.
 */
#include "engine/math/Color.h"

#include "engine/math/Mathf.h"

#include <algorithm>
#include <cmath>

namespace eng {
namespace {

std::uint8_t toByte(float c) {
    return static_cast<std::uint8_t>(std::nearbyint(math::clamp01(c) * 255.0f));
}

std::uint8_t lerpByte(std::uint8_t a, std::uint8_t b, float t) {
    // The bytes promote to int, so b - a may be negative. The result is cut, not rounded: 0 to 255
    // at t = 0.5 is 127.5 and gives 127, where toByte would give 128.
    return static_cast<std::uint8_t>(math::truncToInt(a + (b - a) * t));
}

} // namespace

Color32 toColor32(Color c) {
    return {toByte(c.r), toByte(c.g), toByte(c.b), toByte(c.a)};
}

Color toColor(Color32 c) {
    return {c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, c.a / 255.0f};
}

Color lerpUnclamped(Color a, Color b, float t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

Color lerp(Color a, Color b, float t) {
    return lerpUnclamped(a, b, math::clamp01(t));
}

Color32 lerp(Color32 a, Color32 b, float t) {
    // Clamping here keeps every blended channel between its two ends, so the narrowing to a byte
    // in lerpByte cannot wrap.
    t = math::clamp01(t);
    return {lerpByte(a.r, b.r, t), lerpByte(a.g, b.g, t), lerpByte(a.b, b.b, t), lerpByte(a.a, b.a, t)};
}

bool approximately(Color a, Color b) {
    // The tolerance is absolute, unlike the relative one in math::approximately.
    const float e = 1e-5f;
    return std::abs(a.r - b.r) <= e && std::abs(a.g - b.g) <= e && std::abs(a.b - b.b) <= e &&
           std::abs(a.a - b.a) <= e;
}

Color operator+(Color a, Color b) {
    return {a.r + b.r, a.g + b.g, a.b + b.b, a.a + b.a};
}
Color operator-(Color a, Color b) {
    return {a.r - b.r, a.g - b.g, a.b - b.b, a.a - b.a};
}
Color operator*(Color a, Color b) {
    return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a};
}
Color operator*(Color c, float s) {
    return {c.r * s, c.g * s, c.b * s, c.a * s};
}
Color operator*(float s, Color c) {
    return c * s;
}
Color operator/(Color c, float s) {
    return {c.r / s, c.g / s, c.b / s, c.a / s};
}

Gradient::Gradient(std::vector<ColorKey> colorKeys, std::vector<AlphaKey> alphaKeys) {
    setKeys(std::move(colorKeys), std::move(alphaKeys));
}

void Gradient::setKeys(std::vector<ColorKey> colorKeys, std::vector<AlphaKey> alphaKeys) {
    colorKeys_ = std::move(colorKeys);
    alphaKeys_ = std::move(alphaKeys);
    // Stable so that two keys at the same time keep their given order (a hard edge).
    std::stable_sort(colorKeys_.begin(), colorKeys_.end(),
                     [](const ColorKey& x, const ColorKey& y) { return x.time < y.time; });
    std::stable_sort(alphaKeys_.begin(), alphaKeys_.end(),
                     [](const AlphaKey& x, const AlphaKey& y) { return x.time < y.time; });
}

namespace {

// Linear blend of the two keys around t; keys sorted by time.
template <class Key, class Value, class Get>
Value sample(const std::vector<Key>& keys, float t, Value fallback, Get get) {
    // This test must come first, since front() and back() need at least one key.
    if (keys.empty()) return fallback;
    if (t <= keys.front().time) return get(keys.front());
    if (t >= keys.back().time) return get(keys.back());
    for (size_t i = 1; i < keys.size(); ++i) {
        // Stops at the first key not before t. With keys at 0.2 and 0.6, t = 0.3 gives f = 0.25.
        // Where two inner keys share time 0.5, t = 0.5 yields the first and anything just above
        // blends from the second.
        if (t > keys[i].time) continue;
        const Key& k0 = keys[i - 1];
        const Key& k1 = keys[i];
        const float span = k1.time - k0.time;
        const float f = span > 0.0f ? (t - k0.time) / span : 1.0f;
        return get(k0) + (get(k1) - get(k0)) * f;
    }
    return get(keys.back());
}

} // namespace

Color Gradient::evaluate(float t) const {
    // NaN is replaced before the clamp, because clamping does not turn it into a number.
    t = std::isnan(t) ? 0.0f : math::clamp01(t);
    const Color rgb = sample(colorKeys_, t, Color::white, [](const ColorKey& k) { return k.color; });
    const float alpha = sample(alphaKeys_, t, 1.0f, [](const AlphaKey& k) { return k.alpha; });
    return {rgb.r, rgb.g, rgb.b, alpha};
}

ColorHsv toHsv(Color c) {
    const float r = std::clamp(c.r, 0.0f, 1.0f), g = std::clamp(c.g, 0.0f, 1.0f),
                b = std::clamp(c.b, 0.0f, 1.0f);
    const float hi = std::max({r, g, b}), lo = std::min({r, g, b}), span = hi - lo;
    ColorHsv out{0.0f, hi > 0.0f ? span / hi : 0.0f, hi};
    // A grey leaves here, before the divisions by span.
    if (span <= 0.0f) return out;
    float h;
    // Hue is counted in sixths of the circle from red at 0, green at 2 or blue at 4. For (1, 0,
    // 0.5) h is -0.5, then about -0.083, and the wrap below makes it 0.917.
    if (hi == r)
        h = (g - b) / span;
    else if (hi == g)
        h = 2.0f + (b - r) / span;
    else
        h = 4.0f + (r - g) / span;
    h /= 6.0f;
    out.h = h < 0.0f ? h + 1.0f : h;
    return out;
}

Color fromHsv(ColorHsv hsv, float alpha) {
    // Subtracting the floor also wraps negative hues: -0.25 becomes 0.75.
    float h = hsv.h - std::floor(hsv.h);
    if (!std::isfinite(h)) h = 0.0f;
    const float s = std::clamp(hsv.s, 0.0f, 1.0f), v = std::clamp(hsv.v, 0.0f, 1.0f);
    const float sector = h * 6.0f;
    // A tiny negative hue can round up to exactly 1, making sector 6; the remainder brings it back
    // to 0.
    const int i = static_cast<int>(sector) % 6;
    const float f = sector - std::floor(sector);
    // p is the lowest channel, q falls and t rises across the sector. Hue 0.25 at full s and v
    // gives sector 1.5, so case 1 returns (0.5, 1, 0).
    const float p = v * (1.0f - s), q = v * (1.0f - s * f), t = v * (1.0f - s * (1.0f - f));
    switch (i) {
    case 0:
        return {v, t, p, alpha};
    case 1:
        return {q, v, p, alpha};
    case 2:
        return {p, v, t, alpha};
    case 3:
        return {p, q, v, alpha};
    case 4:
        return {t, p, v, alpha};
    default:
        return {v, p, q, alpha};
    }
}

} // namespace eng
