#pragma once
// Colours: float channels 0..1 (Color), 8-bit channels (Color32), and colour gradients.
#include <cstdint>
#include <vector>

namespace eng {

/// Float rgba; channels are normally 0..1 but arithmetic does not clamp.
/// Color{r, g, b} is opaque.
struct Color {
    float r = 0.0f;
    float g = 0.0f;
    float b = 0.0f;
    float a = 1.0f;

    static const Color white;
    static const Color black;
    static const Color red;
    static const Color green;
    static const Color blue;
    /// The warm yellow game engines use (1, 0.92, 0.016), not pure (1, 1, 0).
    static const Color yellow;
    static const Color grey;
    static const Color clear;

    friend bool operator==(const Color&, const Color&) = default;
};

inline constexpr Color Color::white{1, 1, 1, 1};
inline constexpr Color Color::black{0, 0, 0, 1};
inline constexpr Color Color::red{1, 0, 0, 1};
inline constexpr Color Color::green{0, 1, 0, 1};
inline constexpr Color Color::blue{0, 0, 1, 1};
inline constexpr Color Color::yellow{1, 235.0f / 255.0f, 4.0f / 255.0f, 1};
inline constexpr Color Color::grey{0.5f, 0.5f, 0.5f, 1};
inline constexpr Color Color::clear{0, 0, 0, 0};

/// Four 8-bit channels. Equality compares all four, alpha included.
struct Color32 {
    std::uint8_t r = 0;
    std::uint8_t g = 0;
    std::uint8_t b = 0;
    std::uint8_t a = 255;

    friend bool operator==(const Color32&, const Color32&) = default;
};

/// Each channel becomes round(clamp01(c) * 255), halves to even (0.5 -> 128).
Color32 toColor32(Color c);
/// Each channel becomes c / 255.
Color toColor(Color32 c);

/// Channel-wise a + (b - a) * t, t clamped to [0, 1].
Color lerp(Color a, Color b, float t);
Color lerpUnclamped(Color a, Color b, float t);
/// Channel-wise, truncated toward zero; t clamped to [0, 1].
Color32 lerp(Color32 a, Color32 b, float t);
/// All four channels within 1e-5 of each other.
bool approximately(Color a, Color b);

/// Hue, saturation and value, each 0..1 (hue 0 and 1 are both red).
struct ColorHsv {
    float h = 0.0f;
    float s = 0.0f;
    float v = 0.0f;
};
/// Channels are clamped to 0..1 first; a grey has hue 0 and saturation 0.
ColorHsv toHsv(Color c);
/// Hue wraps onto [0, 1); saturation and value are clamped; alpha is `alpha`.
Color fromHsv(ColorHsv hsv, float alpha = 1.0f);

Color operator+(Color a, Color b);
Color operator-(Color a, Color b);
Color operator*(Color a, Color b);
Color operator*(Color c, float s);
Color operator*(float s, Color c);
Color operator/(Color c, float s);

/// Colour over 0..1 from colour keys and alpha keys, blended linearly between keys.
/// Times outside the keys hold the first/last key; an empty key list gives white/opaque.
class Gradient {
  public:
    struct ColorKey {
        Color color; ///< alpha of this colour is ignored; alpha keys carry alpha
        float time;  ///< 0..1
    };
    struct AlphaKey {
        float alpha;
        float time; ///< 0..1
    };

    Gradient() = default;
    Gradient(std::vector<ColorKey> colorKeys, std::vector<AlphaKey> alphaKeys);

    /// Keys may be given in any order; they are kept sorted by time.
    void setKeys(std::vector<ColorKey> colorKeys, std::vector<AlphaKey> alphaKeys);
    const std::vector<ColorKey>& colorKeys() const { return colorKeys_; }
    const std::vector<AlphaKey>& alphaKeys() const { return alphaKeys_; }

    /// t is clamped to [0, 1].
    Color evaluate(float t) const;

  private:
    std::vector<ColorKey> colorKeys_;
    std::vector<AlphaKey> alphaKeys_;
};

} // namespace eng
