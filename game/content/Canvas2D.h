#pragma once
// A small anti-aliased software rasteriser for the game's procedural 2D art (icons, emoticons, UI skin).
// CPU only, so the art can be made and checked headless.
//
//   Image2D     plain RGBA8 picture (straight alpha), rows top to bottom
//   Paint       solid colour or linear / radial / sweep gradient
//   Path        contours of line and curve pieces, flattened to polygons
//   Canvas2D    premultiplied float layer: fills, strokes, shadows, compositing
//
// Coordinates are pixels with y down; pixel (i, j) covers [i, i+1) x [j, j+1), so its centre is at
// (i + 0.5, j + 0.5). Angles are degrees, clockwise on screen from +x (because y points down).
//
// Round shapes (circles, rounded rectangles, thick lines, arcs) are covered from their signed distance,
// which gives a one-pixel analytic edge; paths are scan-converted with 16 sub-rows per pixel and exact
// horizontal coverage.
#include "engine/math/Color.h"

#include <cstdint>
#include <glm/vec2.hpp>
#include <vector>

struct Image2D {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgba; ///< width * height * 4 bytes, straight (not premultiplied) alpha
};

namespace art {

using glm::vec2;

/// Colour from 0xRRGGBB, with alpha 0..1.
eng::Color hex(uint32_t rgb, float alpha = 1.0f);
/// Mix towards white (amount > 0) or black (amount < 0); alpha kept.
eng::Color shade(eng::Color c, float amount);
eng::Color withAlpha(eng::Color c, float alpha);

/// What a shape is filled with. Gradients are sampled through a 256-entry table made once.
class Paint {
  public:
    enum class Kind { Solid, Linear, Radial, Sweep };

    Paint() = default;
    Paint(eng::Color c) : colour_(c) {} // NOLINT: a colour is the common paint

    static Paint solid(eng::Color c) { return Paint(c); }
    /// t = 0 at `from`, 1 at `to`, measured along the line between them.
    static Paint linear(vec2 from, vec2 to, const eng::Gradient& g);
    static Paint linear(vec2 from, vec2 to, eng::Color a, eng::Color b);
    /// t = distance from `centre` / radius.
    static Paint radial(vec2 centre, float radius, const eng::Gradient& g);
    static Paint radial(vec2 centre, float radius, eng::Color inner, eng::Color outer);
    /// t = clockwise angle from `startDeg` around `centre`, over 360 degrees.
    static Paint sweep(vec2 centre, float startDeg, const eng::Gradient& g);

    Kind kind() const { return kind_; }
    /// Premultiplied colour at the pixel-space point p.
    eng::Color at(vec2 p) const;

  private:
    void bake(const eng::Gradient& g);

    Kind kind_ = Kind::Solid;
    eng::Color colour_ = eng::Color::white; // straight alpha
    vec2 a_{0.0f};
    vec2 b_{0.0f};
    float scale_ = 1.0f;
    std::vector<eng::Color> table_; // premultiplied
};

enum class FillRule { NonZero, EvenOdd };

/// "Over" paints on top; "Erase" removes coverage from what is already there (cut-outs).
enum class Blend { Over, Erase };

class Path {
  public:
    Path& moveTo(vec2 p);
    Path& lineTo(vec2 p);
    Path& quadTo(vec2 control, vec2 p);
    Path& cubicTo(vec2 c1, vec2 c2, vec2 p);
    /// Arc around `centre` from the current angle range; starts a line to the arc's first point.
    Path& arcTo(vec2 centre, float radius, float startDeg, float endDeg);
    Path& close();

    Path& addPolygon(const std::vector<vec2>& points);
    Path& addCircle(vec2 centre, float radius);
    Path& addEllipse(vec2 centre, vec2 radii);
    Path& addRoundedRect(vec2 min, vec2 size, float radius);
    /// A polygon whose corners are rounded with the given radius each (0 keeps a sharp corner).
    Path& addRoundedPolygon(const std::vector<vec2>& points, const std::vector<float>& radii);

    /// Rotation about `pivot`, then translation; applies to points already added.
    Path& rotate(float degrees, vec2 pivot);
    Path& translate(vec2 d);
    Path& scale(vec2 s, vec2 pivot);

    const std::vector<std::vector<vec2>>& contours() const { return contours_; }

  private:
    std::vector<vec2>& current();
    std::vector<std::vector<vec2>> contours_;
    bool open_ = false;
};

/// Ready-made glyph-like shapes (no font needed).
Path starPath(vec2 centre, float outer, float inner, int points, float rotationDeg = -90.0f);
Path heartPath(vec2 centre, float size);
/// A gear with `teeth` trapezoid teeth; the hole is a separate cut.
Path gearPath(vec2 centre, float outer, float root, int teeth, float rotationDeg = 0.0f);

class Canvas2D {
  public:
    Canvas2D(int width, int height);

    int width() const { return width_; }
    int height() const { return height_; }

    void setBlend(Blend b) { blend_ = b; }
    Blend blend() const { return blend_; }
    /// Multiplies the coverage of every following draw.
    void setOpacity(float o) { opacity_ = o; }

    void clear(eng::Color c = eng::Color::clear);

    void fillCircle(vec2 centre, float radius, const Paint& paint);
    void strokeCircle(vec2 centre, float radius, float width, const Paint& paint);
    void fillEllipse(vec2 centre, vec2 radii, const Paint& paint);
    void fillRoundedRect(vec2 min, vec2 size, float radius, const Paint& paint);
    void strokeRoundedRect(vec2 min, vec2 size, float radius, float width, const Paint& paint);
    /// A thick line with round caps.
    void strokeLine(vec2 a, vec2 b, float width, const Paint& paint);
    /// Round joins and caps; `closed` joins the last point to the first.
    void strokePolyline(const std::vector<vec2>& points, float width, const Paint& paint,
                        bool closed = false);
    /// An arc of a circle, clockwise from startDeg to endDeg, with round caps.
    void strokeArc(vec2 centre, float radius, float startDeg, float endDeg, float width, const Paint& paint);
    void fillPath(const Path& path, const Paint& paint, FillRule rule = FillRule::NonZero);
    void fillPolygon(const std::vector<vec2>& points, const Paint& paint, FillRule rule = FillRule::NonZero);

    /// Composites another canvas of any size with its top-left at `offset` (whole pixels).
    void drawCanvas(const Canvas2D& layer, float opacity = 1.0f, vec2 offset = {0, 0});
    /// The layer's alpha, blurred (Gaussian-like, `blur` ~ standard deviation in pixels), tinted and offset,
    /// composited over this canvas. Draw the layer itself afterwards to sit on its shadow.
    void drawShadow(const Canvas2D& layer, vec2 offset, float blur, eng::Color colour);
    void drawImage(const Image2D& image, int x, int y);

    /// Premultiplied rgba of pixel (x, y).
    eng::Color pixel(int x, int y) const;
    Image2D toImage() const;

  private:
    struct Box {
        int x0, y0, x1, y1; // half-open
    };
    Box clip(float minX, float minY, float maxX, float maxY) const;
    template <class Dist> void coverDistance(Box box, const Paint& paint, Dist dist);
    void put(int x, int y, float coverage, const Paint& paint);

    int width_;
    int height_;
    std::vector<float> px_; // premultiplied rgba
    Blend blend_ = Blend::Over;
    float opacity_ = 1.0f;
};

} // namespace art
