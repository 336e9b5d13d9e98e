/*
 * Paints a wheel of coloured sectors and its pointer as square images, with measures given as
 * fractions of the side so they scale together. The disc is layered from back to front: dark
 * backing, sectors, dividers, rim, bulbs, hub. Sector 0 is centred at the top and the rest follow
 * clockwise.
 */
#include "game/content/WheelArt.h"

#include <algorithm>
#include <cmath>

using namespace art;

namespace {
const eng::Color kSectors[] = {hex(0xF59E0B), hex(0x1E3A5F), hex(0xEF4444),
                               hex(0x0F766E), hex(0x7C3AED), hex(0x2563EB)};
} // namespace

Image2D WheelDisc(int size, int pieces) {
    size = std::max(64, size);
    pieces = std::clamp(pieces, 1, 12);
    Canvas2D c(size, size);
    const float n = float(size);
    const vec2 centre{n * 0.5f, n * 0.5f};
    // The backing reaches 0.495 of the side, just inside the edge at 0.5.
    const float r = n * 0.48f;
    c.fillCircle(centre, r + n * 0.015f, hex(0x0B1220));
    const float step = 360.0f / float(pieces);
    for (int i = 0; i < pieces; ++i) {
        // The top is -90 degrees in picture coordinates; clockwise is increasing angle.
        const float mid = -90.0f + step * float(i);
        Path p;
        p.moveTo(centre).arcTo(centre, r, mid - step * 0.5f, mid + step * 0.5f).close();
        eng::Color col = kSectors[i % 6];
        // With 7 pieces the last one would repeat colour 0 beside sector 0, so it takes colour 2;
        // its other neighbour has colour 5.
        if (pieces % 6 == 1 && i == pieces - 1) col = kSectors[2]; // never two equal neighbours
        c.fillPath(p, Paint::radial(centre, r, shade(col, 0.25f), col));
    }
    for (int i = 0; i < pieces; ++i) {
        // The half step puts lines on sector borders: 8 pieces start at -67.5 degrees.
        const float a = (-90.0f + step * (float(i) + 0.5f)) * 3.14159265f / 180.0f;
        c.strokeLine(centre, centre + vec2{std::cos(a), std::sin(a)} * r, n * 0.008f,
                     withAlpha(hex(0xFFFFFF), 0.85f));
    }
    c.strokeCircle(centre, r, n * 0.02f, hex(0xFBBF24));
    for (int k = 0; k < pieces * 2; ++k) { // the rim's bulbs
        const float a = (360.0f / float(pieces * 2) * float(k)) * 3.14159265f / 180.0f;
        c.fillCircle(centre + vec2{std::cos(a), std::sin(a)} * r, n * 0.012f, hex(0xFFF7D6));
    }
    c.fillCircle(centre, n * 0.09f, Paint::radial(centre, n * 0.09f, hex(0xFDE68A), hex(0xD97706)));
    c.strokeCircle(centre, n * 0.09f, n * 0.01f, hex(0x0B1220));
    return c.toImage();
}

Image2D WheelPointer(int size) {
    size = std::max(16, size);
    Canvas2D c(size, size);
    const float n = float(size);
    // Picture y grows downward, so the tip at 0.92 points down.
    c.fillPolygon({{n * 0.18f, n * 0.08f}, {n * 0.82f, n * 0.08f}, {n * 0.5f, n * 0.92f}}, hex(0xEF4444));
    c.strokePolyline(
        {{n * 0.18f, n * 0.08f}, {n * 0.82f, n * 0.08f}, {n * 0.5f, n * 0.92f}, {n * 0.18f, n * 0.08f}},
        n * 0.05f, hex(0xFFFFFF));
    return c.toImage();
}
