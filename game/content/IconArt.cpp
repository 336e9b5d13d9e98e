/*
 * Paints the game's badges, emoticons, interface pieces and cars with Canvas2D calls. Helpers in
 * the unnamed namespace draw one motif onto a canvas they are given; the public functions below
 * them create the canvases, call the helpers and return finished images, some with nine-slice
 * borders or atlas rectangles. Pictures with a shadow are built from back to front, a plain shape
 * on a scratch canvas giving the shadow its outline. Motifs with holes get a canvas of their own,
 * because Erase removes whatever that canvas already holds; the blend mode stays set on the
 * canvas, so each user puts it back to Over. The same car routine serves emoticon 11, the emblem
 * and the thumbnails.
 */
#include "game/content/IconArt.h"

#include "engine/scene/Log.h"

#include <algorithm>
#include <cmath>
#include <glm/geometric.hpp>

using art::Canvas2D;
using art::hex;
using art::Paint;
using art::Path;
using art::shade;
using art::vec2;
using art::withAlpha;
using eng::Color;

namespace {

// Degrees to radians; angles in this code are in degrees and reach the maths library through
// polar().
constexpr float kDeg = 3.14159265358979f / 180.0f;

const Color kWhite = Color::white;
const Color kShadow{0.0f, 0.0f, 0.0f, 0.35f};

// Canvas y grows downwards, so angles run clockwise on screen: 0 is right, 90 is below and -90 is
// the top.
vec2 polar(vec2 c, float r, float deg) {
    return c + r * vec2(std::cos(deg * kDeg), std::sin(deg * kDeg));
}

// The two heights are canvas coordinates, not fractions of the shape, so callers pass the top and
// bottom of what they fill. Both ends share x = 0, which leaves y as the sole influence on the
// colour.
Paint vertical(float top, float bottom, Color a, Color b) {
    return Paint::linear({0, top}, {0, bottom}, a, b);
}

// An arrow head at the end of a clockwise arc, pointing along the arc.
std::vector<vec2> arcArrowHead(vec2 c, float r, float deg, float size) {
    // Turning the radial a quarter gives the clockwise direction: at 0 degrees the radial is (1,
    // 0) and the tangent (0, 1), which points down the screen.
    vec2 radial = polar({0, 0}, 1.0f, deg);
    vec2 tangent{-radial.y, radial.x};
    vec2 p = c + radial * r;
    // The tip lies one size beyond the arc's end, and the two base corners sit 0.95 size outside
    // and inside the arc, pulled back by 0.15 size. With size 11 that is 11 ahead, 10.45 to each
    // side and 1.65 back, so the base overlaps the stroke and leaves no seam.
    return {p + tangent * size, p + radial * size * 0.95f - tangent * size * 0.15f,
            p - radial * size * 0.95f - tangent * size * 0.15f};
}

// ---- Sender icons

const std::array<uint32_t, kSenderIconCount> kSenderColours = {
    0x17A673, // Banca: emerald
    0xF57C1F, // Mercato: orange
    0x4F5BD5, // Inventario: indigo
    0xD63384, // Pubblicita: magenta
    0x1E9BE8, // Aggiornamento: sky blue
    0x5F7383, // Impostazioni: slate
    0xE0413A, // Bug: red
};

// The window in the roof is a real hole, so the badge colour shows through it. Over has to return
// before the columns, or they would erase instead of paint.
void glyphBank(Canvas2D& g) {
    Path roof;
    roof.addRoundedPolygon({{27, 52}, {64, 27}, {101, 52}}, {2.5f, 4.0f, 2.5f});
    g.fillPath(roof, kWhite);
    g.setBlend(art::Blend::Erase);
    g.fillCircle({64, 43}, 4.5f, kWhite);
    g.setBlend(art::Blend::Over);
    for (int i = 0; i < 4; ++i) {
        // Column left edges fall at 35, 52, 69 and 86; the last column ends at 96, inside the base
        // slab that runs from 27 to 101.
        float x = 35.0f + float(i) * 17.0f;
        g.fillRoundedRect({x, 57}, {10, 24}, 2.0f, kWhite);
    }
    g.fillRoundedRect({27, 84}, {74, 9}, 2.5f, kWhite);
}

// The handle and frame are one open line painted first, and the basket then covers its middle. The
// three slots are cut before the wheels go on, while the blend mode is still Erase.
void glyphCart(Canvas2D& g) {
    g.strokePolyline({{25, 36}, {36, 36}, {46, 75}, {90, 75}}, 7.0f, kWhite);
    Path basket;
    basket.addRoundedPolygon({{38, 43}, {102, 43}, {93, 68}, {45, 68}}, {3, 4, 4, 3});
    g.fillPath(basket, kWhite);
    g.setBlend(art::Blend::Erase);
    for (float x : {57.0f, 71.0f, 85.0f})
        g.strokeLine({x, 49}, {x - 1.0f, 62}, 3.0f, kWhite);
    g.setBlend(art::Blend::Over);
    g.fillCircle({51, 88}, 6.5f, kWhite);
    g.fillCircle({85, 88}, 6.5f, kWhite);
}

void glyphGarage(Canvas2D& g) {
    Path house;
    house.addRoundedPolygon({{26, 54}, {64, 29}, {102, 54}, {102, 93}, {26, 93}}, {3, 4, 3, 3, 3});
    g.fillPath(house, kWhite);
    // The door opening runs from y = 60 to 94, just past the wall's lower edge at 93, so no white
    // sliver remains under it.
    g.setBlend(art::Blend::Erase);
    g.fillRoundedRect({38, 60}, {52, 34}, 2.5f, kWhite);
    g.setBlend(art::Blend::Over);
    // Four slats, 5 high at a pitch of 7.5, start at 63, 70.5, 78 and 85.5. The last ends at 90.5,
    // and the gaps of 2.5 between them let the badge colour through.
    for (int i = 0; i < 4; ++i)
        g.fillRoundedRect({42, 63.0f + float(i) * 7.5f}, {44, 5}, 1.5f, kWhite);
}

void glyphMegaphone(Canvas2D& g) {
    Path cone;
    cone.addRoundedPolygon({{36, 51}, {76, 33}, {76, 89}, {36, 71}}, {2, 2, 2, 2});
    g.fillPath(cone, kWhite);
    // The ellipse is centred on the cone's wide edge with a vertical radius of 28, so it spans 33
    // to 89, the same heights as that edge, and rounds it off.
    g.fillEllipse({76, 61}, {7, 28}, kWhite);
    g.fillRoundedRect({26, 49}, {13, 24}, 4.0f, kWhite);
    Path handle;
    handle.addRoundedPolygon({{44, 70}, {56, 70}, {60, 90}, {49, 90}}, {1, 1, 3, 3});
    g.fillPath(handle, kWhite);
    // The sound waves are arcs around 0 degrees, so they open to the right, away from the cone.
    g.strokeArc({80, 61}, 15.0f, -42.0f, 42.0f, 5.0f, kWhite);
    g.strokeArc({80, 61}, 25.0f, -40.0f, 40.0f, 5.0f, kWhite);
}

// Two arcs of 118 degrees start half a turn apart, at 20 and 200. Each arrow head takes its own
// arc's end angle, 138 or 318, so changing a sweep means changing the matching head too.
void glyphUpdate(Canvas2D& g) {
    vec2 c{64, 61};
    float r = 24.0f;
    g.strokeArc(c, r, 200.0f, 318.0f, 9.0f, kWhite);
    g.strokeArc(c, r, 20.0f, 138.0f, 9.0f, kWhite);
    g.fillPolygon(arcArrowHead(c, r, 318.0f, 11.0f), kWhite);
    g.fillPolygon(arcArrowHead(c, r, 138.0f, 11.0f), kWhite);
}

void glyphGear(Canvas2D& g) {
    g.fillPath(art::gearPath({64, 61}, 36.0f, 27.0f, 8, 22.5f), kWhite);
    g.setBlend(art::Blend::Erase);
    g.fillCircle({64, 61}, 11.5f, kWhite);
    g.setBlend(art::Blend::Over);
}

// Limbs are laid down first and mirrored about x = 64, for example X(5) gives 59 and 69. The head
// and body then cover their inner ends, and the seams and spots are cut last because they must go
// through the finished body.
void glyphBug(Canvas2D& g) {
    for (float s : {-1.0f, 1.0f}) {
        // Mirrors an offset from the centre line; s is the side being drawn.
        auto X = [s](float dx) { return 64.0f + s * dx; };
        g.strokePolyline({{X(5), 34}, {X(9), 26}, {X(15), 22}}, 4.0f, kWhite);
        g.strokePolyline({{X(14), 58}, {X(24), 54}, {X(31), 46}}, 4.5f, kWhite);
        g.strokePolyline({{X(16), 70}, {X(33), 70}}, 4.5f, kWhite);
        g.strokePolyline({{X(14), 82}, {X(24), 86}, {X(30), 95}}, 4.5f, kWhite);
    }
    g.fillCircle({64, 42}, 11.0f, kWhite);
    g.fillEllipse({64, 70}, {19, 25}, kWhite);
    g.setBlend(art::Blend::Erase);
    g.strokeLine({64, 50}, {64, 96}, 3.0f, kWhite);
    g.strokeLine({48, 51}, {80, 51}, 3.0f, kWhite);
    for (vec2 spot : {vec2{55.5f, 63}, vec2{72.5f, 63}, vec2{56, 79}, vec2{72, 79}})
        g.fillCircle(spot, 4.0f, kWhite);
    g.setBlend(art::Blend::Over);
}

// A round badge with a soft drop shadow, lit from above, with the white glyph embossed slightly.
Image2D badge(Color colour, void (*glyph)(Canvas2D&)) {
    // The coordinates here and in the glyphs are plain pixels for a 128 canvas and do not follow
    // kSenderIconSize if it changes.
    const int n = kSenderIconSize;
    // The centre sits 3 above the middle: the disc spans 7 to 115, leaving 13 pixels below for the
    // shadow against 7 above.
    const vec2 c{64, 61};
    const float r = 54.0f;
    Canvas2D out(n, n);

    // This disc supplies the outline of the shadow and is not itself drawn to the output; the
    // visible disc is painted over the shadow afterwards.
    Canvas2D disc(n, n);
    disc.fillCircle(c, r, kWhite);
    out.drawShadow(disc, {0, 3}, 3.5f, kShadow);

    out.fillCircle(c, r, vertical(c.y - r, c.y + r, shade(colour, 0.22f), shade(colour, -0.22f)));
    // Glossy top and a thin rim keep the badge from looking flat at small sizes.
    out.fillEllipse({64, 36}, {38, 22}, vertical(14, 58, withAlpha(kWhite, 0.20f), withAlpha(kWhite, 0.0f)));
    // The radius is drawn in by half the line width, which keeps the dark rim from widening the
    // disc. The light rim lies further in.
    out.strokeCircle(c, r - 1.0f, 2.0f, withAlpha(shade(colour, -0.5f), 0.35f));
    out.strokeCircle(c, r - 3.0f, 1.5f, withAlpha(kWhite, 0.12f));

    // A null glyph gives a plain badge, which SenderIcon uses for unknown senders. The glyph needs
    // its own canvas so that its Erase steps cut the white shape and not the disc, and so that its
    // shadow follows the holes as well.
    if (glyph) {
        Canvas2D g(n, n);
        glyph(g);
        out.drawShadow(g, {0, 2}, 1.5f, Color{0, 0, 0, 0.28f});
        out.drawCanvas(g);
    }
    return out.toImage();
}

// ---- Emoticons (drawn in a 64 x 64 cell)

const Color kInk = hex(0x5B3A10);

// Base for the round emoticons, to be called before any features because it covers the middle of
// the cell. The gradient centre (26, 22) is up and left of the disc's centre, which makes the ball
// look lit from there; passing other colours changes the mood, as the angry face does.
void face(Canvas2D& c, uint32_t light = 0xFFE680, uint32_t dark = 0xF5A917) {
    Canvas2D disc(64, 64);
    disc.fillCircle({32, 32}, 28.0f, kWhite);
    c.drawShadow(disc, {0, 1.5f}, 1.5f, Color{0.25f, 0.12f, 0.0f, 0.35f});
    c.fillCircle({32, 32}, 28.0f, Paint::radial({26, 22}, 38.0f, hex(light), hex(dark)));
    c.strokeCircle({32, 32}, 27.3f, 1.4f, withAlpha(shade(hex(dark), -0.25f), 0.7f));
    c.fillEllipse({24, 15}, {10, 4.5f}, withAlpha(kWhite, 0.35f));
}

// Both eyes sit 9 from the centre line x = 32. Callers vary the height and radii for expression.
void eyes(Canvas2D& c, float y = 26.0f, vec2 radii = {3.0f, 4.5f}) {
    c.fillEllipse({23, y}, radii, kInk);
    c.fillEllipse({41, y}, radii, kInk);
}

void happyEye(Canvas2D& c, vec2 at) {
    // From 205 to 335 degrees the arc passes 270, the top, so the eye is an arch. Its centre is
    // lowered by 2 to keep the curve near the requested point.
    c.strokeArc({at.x, at.y + 2.0f}, 5.0f, 205.0f, 335.0f, 3.0f, kInk);
}

// The centre is the middle of the mouth's flat upper edge, not of the shape. The teeth are inset
// by 3 on both sides, so r must be well above 3 when they are wanted. The tongue reaches 0.72 r +
// 0.25 r = 0.97 r down and so stays inside the half disc.
void openMouth(Canvas2D& c, vec2 centre, float r, bool teeth) {
    Path m;
    m.moveTo({centre.x - r, centre.y}).arcTo(centre, r, 180.0f, 0.0f).close();
    // arcTo from 180 down to 0 through 90 (below), i.e. the lower half disc.
    c.fillPath(m, kInk);
    if (teeth)
        c.fillRoundedRect({centre.x - r + 3.0f, centre.y + 0.5f}, {2.0f * r - 6.0f, 3.5f}, 1.5f, kWhite);
    c.fillEllipse({centre.x, centre.y + r * 0.72f}, {r * 0.45f, r * 0.25f}, hex(0xE8505B));
}

// An S made of two arcs. The upper one goes from its bottom over the left and top to the upper
// right; the lower one goes from its top over the right and bottom to the lower left. The end
// angle 510 is 150 plus a full turn, which keeps the sweep increasing past 360.
void dollar(Canvas2D& c, vec2 at) {
    Color green = hex(0x1E8E3E);
    c.strokeArc({at.x, at.y - 2.6f}, 3.2f, 90.0f, 330.0f, 2.2f, green);
    c.strokeArc({at.x, at.y + 2.6f}, 3.2f, 270.0f, 510.0f, 2.2f, green);
    c.strokeLine({at.x, at.y - 8.5f}, {at.x, at.y + 8.5f}, 1.8f, green);
}

// The hand is assembled on its own canvas so that one shadow follows the joined outline rather
// than each part casting its own. The fist is painted after the tilted thumb to hide its lower
// end, and the finger lines come last.
void thumb(Canvas2D& c) {
    Color skin = hex(0xFFC83D), edge = hex(0xD98E04);
    Paint body = vertical(8, 58, hex(0xFFE27A), skin);
    Canvas2D hand(64, 64);
    Path t;
    t.addRoundedRect({26, 6}, {11, 30}, 5.5f).rotate(14.0f, {31, 34});
    hand.fillPath(t, body);
    hand.fillRoundedRect({22, 27}, {28, 29}, 6.0f, body);
    hand.fillRoundedRect({8, 28}, {12, 30}, 2.5f, vertical(28, 58, hex(0x4A8FE7), hex(0x2D6CC0)));
    for (float y : {35.0f, 42.0f, 49.0f})
        hand.strokeLine({36, y}, {48, y}, 1.6f, edge);
    Canvas2D mask(64, 64);
    mask.drawCanvas(hand);
    c.drawShadow(mask, {0, 1.5f}, 1.5f, Color{0.25f, 0.12f, 0.0f, 0.35f});
    c.drawCanvas(hand);
}

// Copies whole rows of four values per pixel: row 0 goes to row height - 1, and so on. Writing
// into a second image means no row is overwritten before it is read.
Image2D flipVertical(const Image2D& img) {
    Image2D out = img;
    size_t row = size_t(img.width) * 4;
    for (int y = 0; y < img.height; ++y)
        std::copy_n(&img.rgba[size_t(y) * row], row, &out.rgba[size_t(img.height - 1 - y) * row]);
    return out;
}

// Declared early because the car emoticon calls it, while its definition needs the body style
// table further down.
void drawCar(Canvas2D& c, vec2 origin, float scale, const std::string& style, Color colour, bool silhouette);

// The case numbers are the sprite numbers of the atlas and must keep the order of kEmoticonNames.
// An index without a case returns a cell with nothing painted in it.
Image2D emoticon(int index) {
    Canvas2D c(64, 64);
    switch (index) {
    case 0: // smile
        face(c);
        eyes(c);
        // An arc around 90 degrees bulges downwards and reads as a smile. The sad, angry and
        // crying mouths instead use a centre below the face and angles around 270, which turns the
        // curve over.
        c.strokeArc({32, 33}, 14.0f, 30.0f, 150.0f, 3.5f, kInk);
        break;
    case 1: // laugh
        face(c);
        happyEye(c, {23, 25});
        happyEye(c, {41, 25});
        openMouth(c, {32, 36}, 15.0f, true);
        break;
    case 2: // wink
        face(c);
        c.fillEllipse({23, 26}, {3, 4.5f}, kInk);
        happyEye(c, {41, 26});
        // The sweep from 25 to 135 is not symmetric about 90, so the smile climbs higher on the
        // right, under the winking eye.
        c.strokeArc({33, 32}, 14.0f, 25.0f, 135.0f, 3.5f, kInk);
        break;
    case 3: // sad
        face(c);
        eyes(c, 27.0f);
        c.strokeLine({16, 20}, {25, 17}, 2.5f, kInk);
        c.strokeLine({48, 20}, {39, 17}, 2.5f, kInk);
        c.strokeArc({32, 55}, 13.0f, 220.0f, 320.0f, 3.5f, kInk);
        break;
    case 4: // angry
        face(c, 0xFF9A76, 0xE0413A);
        c.strokeLine({16, 19}, {28, 25}, 3.5f, kInk);
        c.strokeLine({48, 19}, {36, 25}, 3.5f, kInk);
        eyes(c, 30.0f, {3.0f, 3.5f});
        c.strokeArc({32, 55}, 12.0f, 228.0f, 312.0f, 3.5f, kInk);
        break;
    case 5: // surprised
        face(c);
        eyes(c, 24.0f, {3.5f, 5.0f});
        c.strokeArc({23, 21}, 7.0f, 230.0f, 310.0f, 2.2f, kInk);
        c.strokeArc({41, 21}, 7.0f, 230.0f, 310.0f, 2.2f, kInk);
        c.fillEllipse({32, 45}, {6.0f, 8.0f}, kInk);
        break;
    case 6: { // cool
        face(c);
        Color lens = hex(0x1E2233);
        c.fillRoundedRect({12, 20}, {18, 12}, 5.0f, lens);
        c.fillRoundedRect({34, 20}, {18, 12}, 5.0f, lens);
        c.strokeLine({12, 22}, {52, 22}, 2.5f, lens);
        c.strokeLine({16, 23.5f}, {21, 23.5f}, 1.5f, withAlpha(kWhite, 0.8f));
        c.strokeLine({38, 23.5f}, {43, 23.5f}, 1.5f, withAlpha(kWhite, 0.8f));
        c.strokeArc({31, 34}, 12.0f, 25.0f, 120.0f, 3.5f, kInk);
        break;
    }
    case 7: // heart eyes
        face(c);
        c.fillPath(art::heartPath({22, 26}, 15.0f), hex(0xE8334A));
        c.fillPath(art::heartPath({42, 26}, 15.0f), hex(0xE8334A));
        openMouth(c, {32, 39}, 11.0f, false);
        break;
    case 8: // thinking
        face(c);
        c.fillEllipse({24, 25}, {3.0f, 4.0f}, kInk);
        c.fillEllipse({42, 25}, {3.0f, 4.0f}, kInk);
        c.strokeArc({42, 21}, 7.0f, 225.0f, 320.0f, 2.2f, kInk);
        c.strokeLine({18, 17}, {27, 18}, 2.2f, kInk);
        c.strokeLine({28, 43}, {41, 40}, 3.2f, kInk);
        // The fist goes down first and the raised finger over it, each with its outline right
        // after its fill, so the finger's edge stays visible across the fist.
        c.fillRoundedRect({14, 46}, {20, 11}, 5.5f, hex(0xF9B928));
        c.strokeRoundedRect({14, 46}, {20, 11}, 5.5f, 1.4f, withAlpha(kInk, 0.8f));
        c.fillRoundedRect({25, 37}, {6, 14}, 3.0f, hex(0xFCC93A));
        c.strokeRoundedRect({25, 37}, {6, 14}, 3.0f, 1.4f, withAlpha(kInk, 0.8f));
        break;
    case 9: // money
        face(c);
        dollar(c, {23, 25});
        dollar(c, {41, 25});
        openMouth(c, {32, 38}, 13.0f, true);
        break;
    case 10: // thumbs up
        thumb(c);
        break;
    case 11: // car
        // At scale 0.3 the 256 wide frame becomes 76.8, wider than the cell, so an x origin of
        // -6.4 brings its middle to -6.4 + 38.4 = 32. The hatch's bumpers at 34 and 222 land at
        // 3.8 and 60.2, inside the 64 pixels.
        drawCar(c, {-6.4f, 11}, 0.3f, "hatch", hex(0xE53935), false);
        break;
    case 12: // crying
        face(c);
        // Arcs through 90 degrees sag downwards, the opposite of happyEye, and look like lowered
        // lids.
        c.strokeArc({23, 23}, 5.0f, 25.0f, 155.0f, 3.0f, kInk);
        c.strokeArc({41, 23}, 5.0f, 25.0f, 155.0f, 3.0f, kInk);
        c.strokeArc({32, 55}, 12.0f, 222.0f, 318.0f, 3.5f, kInk);
        for (float x : {19.0f, 45.0f}) {
            Path tear;
            // Starts at the point of the drop, runs down the right side, then goes round the
            // bottom from 0 to 180 degrees through 90. The radius of 4 puts the lowest point at
            // 45, where the gradient ends too.
            tear.moveTo({x, 29}).quadTo({x + 5.0f, 38}, {x + 4.0f, 41}).arcTo({x, 41}, 4.0f, 0.0f, 180.0f);
            tear.lineTo({x - 4.0f, 41}).quadTo({x - 5.0f, 38}, {x, 29}).close();
            c.fillPath(tear, Paint::linear({x, 29}, {x, 45}, hex(0xB3E5FC), hex(0x4FA3E8)));
        }
        break;
    case 13: // neutral
        face(c);
        eyes(c);
        c.strokeLine({23, 43}, {41, 43}, 3.5f, kInk);
        break;
    case 14: { // thumbs down
        // The thumb is drawn upright on a scratch canvas and its pixels are mirrored, so both
        // thumbs share one drawing.
        Canvas2D up(64, 64);
        thumb(up);
        c.drawImage(flipVertical(up.toImage()), 0, 0);
        break;
    }
    case 15: { // heart
        Canvas2D h(64, 64);
        h.fillPath(art::heartPath({32, 33}, 58.0f), kWhite);
        c.drawShadow(h, {0, 1.5f}, 1.5f, Color{0.3f, 0.0f, 0.05f, 0.4f});
        c.fillPath(art::heartPath({32, 33}, 58.0f),
                   Paint::radial({24, 20}, 44.0f, hex(0xFF6B81), hex(0xD81B3C)));
        c.fillEllipse({20, 20}, {6, 3.5f}, withAlpha(kWhite, 0.45f));
        break;
    }
    default:
        break;
    }
    return c.toImage();
}

// Entry i names case i of emoticon(). The length also decides how many cells EmoticonSheet draws,
// so a new emoticon needs both a case and a name, at the same position.
const std::vector<std::string> kEmoticonNames = {
    "smile",    "laugh", "wink",      "sad", "angry",  "surprised", "cool",        "heart eyes",
    "thinking", "money", "thumbs up", "car", "crying", "neutral",   "thumbs down", "heart",
};

// ---- Car pictures (drawn in a 256 x 128 frame, ground at y = 110)

struct BodyStyle {
    std::string name;
    float rear, front; // bumper x
    // The wheel positions are x centres; the y centre follows from the radius, so that the tyre
    // rests on the ground.
    float wheelR, wheelRear, wheelFront;
    float sill;                            // bottom edge of the body
    float tail, belt, roof;                // heights (y) of rear deck corner, shoulder and roof
    float deck, roofRear, roofFront, cowl; // x of rear window base, roof ends, windshield base
    float nose;                            // y of the front top corner
    // Base corner radius; drawCar multiplies it by a factor for each corner and by the scale.
    float roundness;
};

// Built on the first call and kept for the rest of the program, so references to its rows stay
// valid. Row order matters: it is the order of CarThumbnailStyles, and styleFor falls back to
// index 2.
const std::vector<BodyStyle>& styles() {
    static const std::vector<BodyStyle> s = {
        {"city", 46, 210, 16, 76, 180, 98, 62, 66, 32, 50, 64, 136, 170, 74, 9},
        {"hatch", 34, 222, 17, 68, 188, 97, 58, 64, 32, 40, 60, 140, 176, 72, 9},
        {"sedan", 20, 236, 17, 62, 194, 97, 62, 66, 34, 54, 80, 144, 184, 74, 9},
        {"wagon", 20, 236, 17, 62, 194, 97, 56, 64, 32, 24, 34, 146, 184, 74, 9},
        {"suv", 22, 234, 20, 64, 192, 92, 52, 58, 22, 26, 36, 146, 182, 64, 10},
        {"coupe", 22, 236, 17, 64, 194, 98, 62, 68, 40, 44, 88, 138, 176, 76, 10},
        {"sport", 18, 238, 17, 62, 196, 99, 64, 70, 44, 38, 90, 134, 170, 82, 11},
        {"supercar", 16, 240, 17, 60, 198, 100, 66, 74, 50, 34, 96, 138, 162, 88, 12},
        {"pickup", 16, 238, 19, 58, 196, 93, 56, 58, 26, 112, 114, 152, 186, 64, 8},
        {"van", 22, 234, 17, 62, 194, 95, 60, 62, 18, 24, 28, 176, 206, 62, 10},
    };
    return s;
}

// Names must match exactly, including case; anything else, an empty name included, gets the sedan
// row. A row inserted before the sedan would change that fallback.
const BodyStyle& styleFor(const std::string& name) {
    for (const auto& s : styles())
        if (s.name == name) return s;
    return styles()[2];
}

// `silhouette` draws the car in one colour with the windows and wheel openings cut out (for emblems).
void drawCar(Canvas2D& out, vec2 origin, float scale, const std::string& styleName, Color colour,
             bool silhouette) {
    // The ground shadow goes straight to the output, while the car is built on a canvas of the
    // same size and copied over at the end. Cutting the windows and arches directly in the output
    // would also remove the shadow or background behind them.
    const BodyStyle& s = styleFor(styleName);
    const float ground = 110.0f;
    // Maps a frame point to the output. It is for positions; widths, radii and line widths are
    // multiplied by the scale separately. For the car emoticon, (128, 110) becomes (-6.4 + 38.4,
    // 11 + 33) = (32, 44).
    auto P = [&](float x, float y) { return origin + vec2(x, y) * scale; };
    const float rr = s.roundness * scale;

    if (!silhouette) {
        Canvas2D blob(out.width(), out.height());
        // The ellipse reaches 6 units past both bumpers; for the sedan that is a half width of 108
        // + 6 = 114 around x = 128.
        blob.fillEllipse(P((s.rear + s.front) * 0.5f, ground + 1.0f),
                         vec2((s.front - s.rear) * 0.5f + 6.0f, 5.0f) * scale, kWhite);
        out.drawShadow(blob, {0, 0}, 3.0f * scale, Color{0, 0, 0, 0.45f});
    }

    Canvas2D car(out.width(), out.height());
    Path body;
    // Points run from the lower rear corner up over the roof to the lower front corner. The radii
    // pair with them by position, so a point added here needs its radius in the same place.
    body.addRoundedPolygon(
        {P(s.rear, s.sill), P(s.rear, s.tail), P(s.deck, s.belt), P(s.roofRear, s.roof),
         P(s.roofFront, s.roof), P(s.cowl, s.belt), P(s.front, s.nose), P(s.front, s.sill)},
        {rr * 0.6f, rr * 0.8f, rr * 0.6f, rr * 1.4f, rr * 1.4f, rr * 0.6f, rr * 1.6f, rr * 0.6f});
    // The quick change between 0.45 and 0.6 suggests a crease at the shoulder. For the sedan, with
    // roof 34 and sill 97, it falls between about y = 62 and 72, around the belt at 66.
    Paint paint = silhouette ? Paint(colour)
                             : Paint::linear(P(0, s.roof), P(0, s.sill),
                                             eng::Gradient({{shade(colour, 0.35f), 0.0f},
                                                            {shade(colour, 0.08f), 0.45f},
                                                            {colour, 0.6f},
                                                            {shade(colour, -0.35f), 1.0f}},
                                                           {{1, 0}, {1, 1}}));
    car.fillPath(body, paint);

    // The side windows follow the greenhouse, inset, with a flat bottom above the shoulder.
    auto along = [](vec2 a, vec2 b, float y) { return a.x + (b.x - a.x) * (y - a.y) / (b.y - a.y); };
    // The glass stops 3 above the belt and 5 below the roof, and its sides keep the slope of the
    // pillars. Sedan: at y = 63 the rear line from (54, 66) to (80, 34) is at x = 56.4, so the
    // lower rear corner becomes 62.4; at y = 39 it is 75.9, giving 81.9.
    float wb = s.belt - 3.0f, wt = s.roof + 5.0f;
    float wl = along({s.deck, s.belt}, {s.roofRear, s.roof}, wb) + 6.0f;
    float wtl = along({s.deck, s.belt}, {s.roofRear, s.roof}, wt) + 6.0f;
    float wr = along({s.cowl, s.belt}, {s.roofFront, s.roof}, wb) - 7.0f;
    float wtr = along({s.cowl, s.belt}, {s.roofFront, s.roof}, wt) - 7.0f;
    // The pickup's rear edge is made vertical by using one x for top and bottom, 114 + 6 = 120.
    if (s.name == "pickup") wl = wtl = s.roofRear + 6.0f;
    Path glass;
    glass.addRoundedPolygon({P(wl, wb), P(wtl, wt), P(wtr, wt), P(wr, wb)},
                            {rr * 0.3f, rr * 0.6f, rr * 0.6f, rr * 0.3f});
    // The pillar stands just ahead of the middle of the glass's lower edge, about x = 120 for the
    // sedan, and further forward on the van. The door cut and handle are placed from it and move
    // with it.
    float pillar = (wl + wr) * 0.5f + (s.name == "van" ? 10.0f : 2.0f);
    if (silhouette) {
        // The whole window is cut out, then the pillar is painted back across the hole, which
        // splits it into two panes.
        car.setBlend(art::Blend::Erase);
        car.fillPath(glass, kWhite);
        car.setBlend(art::Blend::Over);
        car.fillRoundedRect(P(pillar - 2.5f, wt - 2), vec2(5.0f, wb - wt + 4) * scale, 1.0f, colour);
    } else {
        car.fillPath(glass, Paint::linear(P(0, wt), P(0, wb), hex(0x9FC4DE), hex(0x2F4A63)));
        car.fillRoundedRect(P(pillar - 2.5f, wt - 2), vec2(5.0f, wb - wt + 4) * scale, 1.0f,
                            shade(colour, -0.2f));
        // Glare stripe across the glass.
        Path glare;
        // The stripe is 12 wide at top and bottom and follows the slope of the rear window edge,
        // because its corners are measured from that edge.
        glare.addPolygon({P(wtl + 14, wt), P(wtl + 26, wt), P(wl + 14, wb), P(wl + 2, wb)});
        car.fillPath(glare, withAlpha(kWhite, 0.18f));
        // Shoulder highlight, door cut, handle, lights.
        car.strokeLine(P(s.rear + 8, s.belt + 5), P(s.front - 12, s.belt + 5), 2.0f * scale,
                       withAlpha(kWhite, 0.28f));
        car.strokeLine(P(pillar, s.belt + 2), P(pillar, s.sill - 6), 1.4f * scale,
                       withAlpha(shade(colour, -0.6f), 0.6f));
        car.fillRoundedRect(P(pillar - 14, s.belt + 9), vec2(9, 3) * scale, 1.5f * scale,
                            shade(colour, -0.45f));
        car.fillRoundedRect(P(s.front - 9, s.nose + 3), vec2(8, 7) * scale, 3.0f * scale, hex(0xFFF3C4));
        car.fillRoundedRect(P(s.rear, s.tail + 3), vec2(6, 8) * scale, 2.5f * scale, hex(0xE53935));
        car.fillRoundedRect(P(s.rear + 2, s.sill - 7), vec2(s.front - s.rear - 4, 5) * scale, 2.0f * scale,
                            withAlpha(hex(0x1A1C22), 0.55f));
        // With the cab starting at the deck, this line marks the top of the open bed behind it,
        // from x = 21 to 107.
        if (s.name == "pickup")
            car.strokeLine(P(s.rear + 5, s.belt + 3), P(s.deck - 5, s.belt + 3), 2.5f * scale,
                           withAlpha(shade(colour, -0.6f), 0.8f));
    }

    // Wheel arches, then the wheels.
    car.setBlend(art::Blend::Erase);
    // The openings are 2.5 units larger than the wheels, leaving a gap around each tyre. They must
    // be cut before the wheels are painted, or the wheels would vanish with them.
    for (float wx : {s.wheelRear, s.wheelFront})
        car.fillCircle(P(wx, ground - s.wheelR), (s.wheelR + 2.5f) * scale, kWhite);
    car.setBlend(art::Blend::Over);
    for (float wx : {s.wheelRear, s.wheelFront}) {
        // Subtracting the radius from the ground height rests the tyre on y = 110 whatever its
        // size: the centre is at 93 for the sedan and 90 for the suv.
        vec2 w = P(wx, ground - s.wheelR);
        float r = s.wheelR * scale;
        if (silhouette) {
            car.fillCircle(w, r, colour);
            // In one colour the rim can show only as a gap, so a ring is erased between tyre and
            // hub. Over must be back before the next wheel's fill.
            car.setBlend(art::Blend::Erase);
            car.strokeCircle(w, r * 0.62f, r * 0.2f, kWhite);
            car.setBlend(art::Blend::Over);
            continue;
        }
        car.fillCircle(w, r, Paint::radial(w, r, hex(0x2A2D35), hex(0x15171C)));
        car.fillCircle(w, r * 0.62f,
                       Paint::linear(w - vec2(0, r), w + vec2(0, r), hex(0xEEF1F4), hex(0x8C96A1)));
        // Five dots 72 degrees apart, the first at the top.
        for (int k = 0; k < 5; ++k)
            car.fillCircle(polar(w, r * 0.38f, float(k) * 72.0f - 90.0f), r * 0.12f, hex(0x5A636E));
        car.fillCircle(w, r * 0.14f, hex(0x3A4049));
    }
    out.drawCanvas(car);
}

// Both slider parts come from here with the same size and borders, so they line up when laid over
// each other.
NineSlice capsule(int w, int h, bool fill) {
    Canvas2D c(w, h);
    float r = float(h) * 0.5f;
    if (fill) {
        c.fillRoundedRect({0, 0}, {float(w), float(h)}, r, vertical(0, float(h), kWhite, hex(0xD5DCE4)));
        c.fillRoundedRect({3, 2}, {float(w) - 6, float(h) * 0.35f}, r * 0.3f, withAlpha(kWhite, 0.5f));
    } else {
        c.fillRoundedRect({0, 0}, {float(w), float(h)}, r, hex(0x0B101C, 0.65f));
        c.fillRoundedRect({1, 1}, {float(w) - 2, float(h) * 0.5f}, r * 0.5f,
                          vertical(1, float(h) * 0.5f, Color{0, 0, 0, 0.35f}, Color{0, 0, 0, 0}));
        c.strokeRoundedRect({0.75f, 0.75f}, {float(w) - 1.5f, float(h) - 1.5f}, r - 0.75f, 1.0f,
                            withAlpha(kWhite, 0.14f));
    }
    // The borders must cover the round ends, hence half the height rounded up: 16 gives 8, and 15
    // would give 8 as well. At 64 x 16 that leaves 48 columns in the middle to stretch.
    int b = int(std::ceil(r));
    return {c.toImage(), b, b, b, b};
}

} // namespace

eng::Color SenderColor(int sender) {
    // The range check comes before the array access. SenderIcon relies on this grey for its own
    // unknown senders.
    if (sender < 0 || sender >= kSenderIconCount) return hex(0x7A8794);
    return hex(kSenderColours[size_t(sender)]);
}

Image2D SenderIcon(int sender) {
    // Same order as kSenderColours. A new sender needs an entry in both tables; a missing one here
    // would be a null pointer and give a badge without a glyph.
    static void (*const glyphs[kSenderIconCount])(Canvas2D&) = {
        glyphBank, glyphCart, glyphGarage, glyphMegaphone, glyphUpdate, glyphGear, glyphBug};
    if (sender < 0 || sender >= kSenderIconCount) {
        eng::logWarning("SenderIcon: unknown sender ", sender);
        return badge(SenderColor(sender), nullptr);
    }
    return badge(SenderColor(sender), glyphs[sender]);
}

std::vector<Image2D> SenderIcons() {
    std::vector<Image2D> icons;
    for (int i = 0; i < kSenderIconCount; ++i)
        icons.push_back(SenderIcon(i));
    return icons;
}

std::array<eng::Color32, 4> MessageTypeColors() {
    return {{
        {110, 196, 255, 255}, // Info: light blue
        {255, 193, 64, 255},  // Avviso: amber
        {255, 92, 92, 255},   // Errore: red, lifted so it reads on a dark panel
        {98, 222, 124, 255},  // Successo: green
    }};
}

SpriteSheet EmoticonSheet() {
    constexpr int cell = 64, cols = 4;
    int count = int(kEmoticonNames.size());
    // Rounds up so that a partly filled last row still gets its space: 16 emoticons need (16 + 3)
    // / 4 = 4 rows, 17 would need 5.
    int rows = (count + cols - 1) / cols;
    Canvas2D sheet(cell * cols, cell * rows);
    SpriteSheet out;
    for (int i = 0; i < count; ++i) {
        // Cells fill row by row from the top left. Index 14 lands in column 2, row 3, at (128,
        // 192).
        int x = (i % cols) * cell, y = (i / cols) * cell;
        sheet.drawImage(emoticon(i), x, y);
        SpriteRect r;
        r.x = x;
        r.y = y;
        r.w = cell;
        r.h = cell;
        // The conversion to float matters, since an integer division would give 0 for a start
        // inside the sheet. In the 256 x 256 sheet, index 14 gets u from 0.5 to 0.75 and v from
        // 0.75 to 1.
        r.u0 = float(x) / float(sheet.width());
        r.v0 = float(y) / float(sheet.height());
        r.u1 = float(x + cell) / float(sheet.width());
        r.v1 = float(y + cell) / float(sheet.height());
        out.rects.push_back(r);
    }
    out.names = kEmoticonNames;
    out.image = sheet.toImage();
    return out;
}

NineSlice PanelSkin() {
    Canvas2D c(64, 64);
    c.fillRoundedRect({0, 0}, {64, 64}, 16.0f, vertical(0, 64, hex(0x1C2436, 0.88f), hex(0x0E131F, 0.88f)));
    c.strokeRoundedRect({1, 1}, {62, 62}, 15.0f, 1.5f, withAlpha(kWhite, 0.10f));
    c.fillRoundedRect({6, 2}, {52, 1.5f}, 0.75f, withAlpha(kWhite, 0.10f));
    // Borders of 20 enclose the corner radius of 16, so the rounding stays in the pieces that are
    // not stretched.
    return {c.toImage(), 20, 20, 20, 20};
}

NineSlice ButtonSkin() {
    Canvas2D c(64, 64);
    Canvas2D shape(64, 64);
    shape.fillRoundedRect({2, 2}, {60, 58}, 14.0f, kWhite);
    c.drawShadow(shape, {0, 2}, 1.5f, Color{0, 0, 0, 0.35f});
    // A darker slab ends at y = 60 and the face painted over it at 56, so 4 pixels of the slab
    // remain visible as the button's lower edge.
    c.fillRoundedRect({2, 4}, {60, 56}, 14.0f, hex(0xB9C3CF));
    c.fillRoundedRect({2, 2}, {60, 54}, 14.0f, vertical(2, 56, kWhite, hex(0xE3E8EE)));
    c.strokeRoundedRect({2.5f, 2.5f}, {59, 53}, 13.5f, 1.0f, withAlpha(kWhite, 0.9f));
    // The bottom border is larger to hold the lip and shadow: the face's lower corners begin at 56
    // - 14 = 42, exactly 64 - 22.
    return {c.toImage(), 18, 18, 18, 22};
}

NineSlice SliderTrack() {
    return capsule(64, 16, false);
}
NineSlice SliderFill() {
    return capsule(64, 16, true);
}

Image2D SliderHandle() {
    Canvas2D c(48, 48);
    Canvas2D disc(48, 48);
    disc.fillCircle({24, 23}, 18.0f, kWhite);
    c.drawShadow(disc, {0, 2}, 2.0f, Color{0, 0, 0, 0.45f});
    c.fillCircle({24, 23}, 18.0f, vertical(5, 41, kWhite, hex(0xD3DAE2)));
    c.strokeCircle({24, 23}, 17.3f, 1.3f, withAlpha(hex(0x8895A3), 0.5f));
    // The gradient runs from dark to light, the reverse of the disc's, which makes the centre look
    // pressed in.
    c.fillCircle({24, 23}, 6.0f, vertical(17, 29, hex(0xC2CBD5), hex(0xE9EDF1)));
    return c.toImage();
}

Image2D LoadingSpinner(int size) {
    size = std::max(16, size);
    Canvas2D c(size, size);
    float n = float(size);
    vec2 centre{n * 0.5f, n * 0.5f};
    float r = n * 0.38f, w = n * 0.11f;
    c.strokeCircle(centre, r, w, withAlpha(kWhite, 0.10f));
    // Head at the top (-90 degrees), tail fading back over 300 degrees; the sweep starts at the tail's end.
    const float start = -90.0f - 300.0f + 360.0f;
    // The sweep gradient is spread over a whole turn from the tail's end, so the head lies at 300
    // / 360, about 0.83. Opacity rises to full there, holds until 0.87 and drops to 0 by 0.92, so
    // a stroke end reaching a little beyond the head keeps its colour, while the turn closes
    // transparent where the tail begins.
    float head = 300.0f / 360.0f;
    eng::Gradient g({{hex(0x4FC3F7), 0.0f}, {hex(0x81D4FA), head * 0.7f}, {kWhite, head}},
                    {{0.0f, 0.0f}, {1.0f, head}, {1.0f, head + 0.04f}, {0.0f, head + 0.09f}});
    c.strokeArc(centre, r, start, start + 300.0f, w, Paint::sweep(centre, start, g));
    return c.toImage();
}

Image2D JoystickBase(int size) {
    // Small sizes are raised to 32. Everything below is a fraction of the resulting size, so the
    // proportions hold at any resolution.
    size = std::max(32, size);
    float n = float(size);
    vec2 c{n * 0.5f, n * 0.5f};
    float r = n * 0.47f;
    Canvas2D out(size, size);
    out.fillCircle(c, r, Paint::radial(c, r, hex(0x0E1422, 0.30f), hex(0x0E1422, 0.55f)));
    out.strokeCircle(c, r - n * 0.008f, n * 0.016f, withAlpha(kWhite, 0.40f));
    out.strokeCircle(c, r * 0.62f, n * 0.006f, withAlpha(kWhite, 0.12f));
    for (int k = 0; k < 4; ++k) {
        // Starts at the top and goes clockwise: up, right, down, left.
        float a = float(k) * 90.0f - 90.0f;
        vec2 tip = polar(c, r * 0.86f, a);
        vec2 side = polar({0, 0}, n * 0.04f, a + 90.0f), back = polar({0, 0}, n * 0.045f, a);
        // A chevron pointing outwards: both arms go back towards the centre and out to the sides.
        // At size 256 the tip is about 103 from the centre, with arms 11.5 back and 10.2 to each
        // side.
        out.strokePolyline({tip - back + side, tip, tip - back - side}, n * 0.018f, withAlpha(kWhite, 0.55f));
    }
    return out.toImage();
}

Image2D JoystickKnob(int size) {
    size = std::max(16, size);
    float n = float(size);
    // The centre is slightly above the middle to leave room for the shadow below.
    vec2 c{n * 0.5f, n * 0.48f};
    float r = n * 0.40f;
    Canvas2D out(size, size);
    Canvas2D disc(size, size);
    disc.fillCircle(c, r, kWhite);
    out.drawShadow(disc, {0, n * 0.03f}, n * 0.035f, Color{0, 0, 0, 0.5f});
    out.fillCircle(c, r, vertical(c.y - r, c.y + r, hex(0xFFFFFF, 0.97f), hex(0xC5CFDA, 0.97f)));
    // The inner disc reverses the shading to look like a hollow. Its gradient still spans the full
    // knob, so just the middle part of the range appears.
    out.fillCircle(c, r * 0.66f, vertical(c.y - r, c.y + r, hex(0xC9D2DC), hex(0xF4F6F8)));
    out.strokeCircle(c, r - n * 0.006f, n * 0.012f, withAlpha(hex(0x7D8A99), 0.45f));
    return out.toImage();
}

Image2D CarEmblem(int size) {
    size = std::max(32, size);
    float n = float(size);
    vec2 c{n * 0.5f, n * 0.48f};
    float r = n * 0.44f;
    Canvas2D out(size, size);
    Canvas2D disc(size, size);
    disc.fillCircle(c, r, kWhite);
    out.drawShadow(disc, {0, n * 0.02f}, n * 0.025f, kShadow);
    out.fillCircle(c, r, vertical(c.y - r, c.y + r, hex(0xFF9A45), hex(0xE8461E)));
    out.fillEllipse({c.x, c.y - r * 0.45f}, {r * 0.72f, r * 0.42f},
                    vertical(c.y - r, c.y, withAlpha(kWhite, 0.14f), withAlpha(kWhite, 0.0f)));
    out.strokeCircle(c, r - n * 0.012f, n * 0.016f, withAlpha(kWhite, 0.85f));
    Canvas2D car(size, size);
    // Makes the 256 wide car frame cover 68 percent of the emblem. The origin in the next step
    // then puts frame point (128, 72) on the disc's centre.
    float s = n * 0.68f / 256.0f;
    drawCar(car, {c.x - 128.0f * s, c.y - 72.0f * s}, s, "coupe", kWhite, true);
    // The line under the car goes on the car's canvas so that both share one shadow. At 0.2 n
    // below the centre the disc is still about 0.89 r wide to each side, so ends at 0.62 r stay
    // inside it.
    car.strokeLine({c.x - r * 0.62f, c.y + n * 0.2f}, {c.x + r * 0.62f, c.y + n * 0.2f}, n * 0.022f, kWhite);
    out.drawShadow(car, {0, n * 0.008f}, n * 0.008f, Color{0.4f, 0.1f, 0.0f, 0.35f});
    out.drawCanvas(car);
    return out.toImage();
}

const std::vector<std::string>& CarThumbnailStyles() {
    // Filled once, from the table that drawCar looks styles up in, so a row added there appears
    // here without further work.
    static const std::vector<std::string> names = [] {
        std::vector<std::string> v;
        for (const auto& s : styles())
            v.push_back(s.name);
        return v;
    }();
    return names;
}

Image2D CarThumbnail(const std::string& style, eng::Color color) {
    Canvas2D c(kCarThumbnailWidth, kCarThumbnailHeight);
    // Frame units equal pixels here, since the thumbnail has the size of the frame. The alpha of
    // the given colour is replaced by 1, so a translucent colour still gives a solid body.
    drawCar(c, {0, 0}, 1.0f, style, withAlpha(color, 1.0f), false);
    return c.toImage();
}
