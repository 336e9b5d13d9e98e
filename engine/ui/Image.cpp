#include "engine/ui/Image.h"

#include "engine/ui/Font.h"

#include <algorithm>
#include <cmath>

namespace eng::ui {
namespace {

constexpr float kPi = 3.14159265358979f;
// Screen pixels from which a plain colour is drawn without a texture.
constexpr float kUntexturedArea = 64.0f * 64.0f;

glm::vec2 lerp2(glm::vec2 a, glm::vec2 b, glm::vec2 t) {
    return a + (b - a) * t;
}

} // namespace

void Image::populate(UiMesh& mesh, const Rect& r, glm::vec4 tint) {
    const glm::vec4 c = color_ * tint;
    const Texture* tex;
    glm::vec4 uv;
    if (sprite_ && sprite_->texture) {
        tex = sprite_->texture.get();
        uv = sprite_->uv();
    } else if (const glm::vec2 px = r.size() * mesh.scale(); px.x * px.y >= kUntexturedArea) {
        // A big plain colour (a panel, a screen-wide shade) goes untextured: in software GL
        // the texture fetch costs more per pixel than the draw of its own.
        tex = nullptr;
        uv = glm::vec4(0.0f);
    } else {
        // A small one uses the font atlas's white texel, so it batches together with text.
        tex = Font::atlasTexture();
        const glm::vec2 w = Font::whiteUv();
        uv = {w.x, w.y, w.x, w.y};
    }
    if (type == Type::Sliced && sprite_ && sprite_->texture && sprite_->border != glm::vec4(0))
        return sliced(mesh, r, c, tex, uv);
    if (type == Type::Filled) return filled(mesh, r, c, tex, uv);
    mesh.addQuad(tex, r, uv, c);
}

void Image::sliced(UiMesh& mesh, const Rect& r, glm::vec4 color, const Texture* tex, glm::vec4 uv) {
    const glm::vec4 b = sprite_->border; // l, b, r, t in sprite pixels, drawn 1:1 in canvas pixels
    const glm::vec2 spriteSize{sprite_->rect.z, sprite_->rect.w};
    // Shrink the borders evenly when the rect is smaller than both borders together.
    const glm::vec2 total{b.x + b.z, b.y + b.w};
    glm::vec2 shrink{1.0f};
    if (total.x > r.width() && total.x > 0) shrink.x = r.width() / total.x;
    if (total.y > r.height() && total.y > 0) shrink.y = r.height() / total.y;
    const float xs[4] = {r.min.x, r.min.x + b.x * shrink.x, r.max.x - b.z * shrink.x, r.max.x};
    const float ys[4] = {r.min.y, r.min.y + b.y * shrink.y, r.max.y - b.w * shrink.y, r.max.y};
    const glm::vec2 du = glm::vec2(uv.z - uv.x, uv.w - uv.y);
    const float us[4] = {uv.x, uv.x + du.x * b.x / spriteSize.x, uv.z - du.x * b.z / spriteSize.x, uv.z};
    const float vs[4] = {uv.y, uv.y + du.y * b.y / spriteSize.y, uv.w - du.y * b.w / spriteSize.y, uv.w};
    const glm::vec2 centre = glm::vec2(xs[2] - xs[1], ys[2] - ys[1]) * mesh.scale();
    const Texture& t = *sprite_->texture;
    if (sprite_->centreRamp && centre.x > 0 && centre.y > 0 && centre.x * centre.y >= kUntexturedArea &&
        t.filter == FilterMode::Bilinear && !t.mipmaps &&
        sprite_->rect == glm::vec4(0, 0, t.width(), t.height())) {
        // Its stretched centre is a plain gradient: drawn from its edge colours, untextured.
        const float h = static_cast<float>(t.height());
        const glm::vec4 bottom = color * sprite_->centreRamp->at(vs[1] * h - 0.5f),
                        top = color * sprite_->centreRamp->at(vs[2] * h - 0.5f);
        const glm::vec2 p[4] = {{xs[1], ys[1]}, {xs[2], ys[1]}, {xs[2], ys[2]}, {xs[1], ys[2]}};
        const glm::vec2 none[4] = {};
        const glm::vec4 colours[4] = {bottom, bottom, top, top};
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 3; ++x) {
                if (x == 1 && y == 1) {
                    mesh.addQuad(nullptr, p, none, colours);
                    continue;
                }
                if (xs[x + 1] <= xs[x] || ys[y + 1] <= ys[y]) continue;
                mesh.addQuad(tex, {{xs[x], ys[y]}, {xs[x + 1], ys[y + 1]}},
                             {us[x], vs[y], us[x + 1], vs[y + 1]}, color);
            }
        return;
    }
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 3; ++x) {
            if (xs[x + 1] <= xs[x] || ys[y + 1] <= ys[y]) continue;
            mesh.addQuad(tex, {{xs[x], ys[y]}, {xs[x + 1], ys[y + 1]}}, {us[x], vs[y], us[x + 1], vs[y + 1]},
                         color);
        }
}

void Image::filled(UiMesh& mesh, const Rect& r, glm::vec4 color, const Texture* tex, glm::vec4 uv) {
    const float amount = std::clamp(fillAmount, 0.0f, 1.0f);
    if (amount <= 0.0f) return;
    const glm::vec2 uv0{uv.x, uv.y}, uv1{uv.z, uv.w};
    if (fillMethod != FillMethod::Radial360) {
        const int axis = fillMethod == FillMethod::Horizontal ? 0 : 1;
        Rect q = r;
        glm::vec4 quv = uv;
        if (fillOrigin == 0) {
            q.max[axis] = r.min[axis] + r.size()[axis] * amount;
            quv[axis + 2] = uv[axis] + (uv[axis + 2] - uv[axis]) * amount;
        } else {
            q.min[axis] = r.max[axis] - r.size()[axis] * amount;
            quv[axis] = uv[axis + 2] - (uv[axis + 2] - uv[axis]) * amount;
        }
        mesh.addQuad(tex, q, quv, color);
        return;
    }
    // Radial: a fan from the centre to points on the rect's edge, starting at the top.
    const glm::vec2 c = r.center(), half = r.size() * 0.5f;
    if (half.x <= 0 || half.y <= 0) return;
    auto edge = [&](float a) {
        const glm::vec2 d{std::sin(a), std::cos(a)};
        const float s = 1.0f / std::max(std::abs(d.x) / half.x, std::abs(d.y) / half.y);
        return c + d * s;
    };
    auto uvAt = [&](glm::vec2 p) { return lerp2(uv0, uv1, (p - r.min) / r.size()); };
    const int segments = std::max(1, static_cast<int>(std::ceil(amount * 32.0f)));
    const float total = amount * 2.0f * kPi * (fillClockwise ? 1.0f : -1.0f);
    glm::vec2 prev = edge(0.0f);
    for (int i = 1; i <= segments; ++i) {
        const float a = total * static_cast<float>(i) / static_cast<float>(segments);
        const glm::vec2 p = edge(a);
        const glm::vec2 tri[3] = {c, prev, p};
        const glm::vec2 tuv[3] = {uvAt(c), uvAt(prev), uvAt(p)};
        mesh.addTriangle(tex, tri, tuv, color);
        prev = p;
    }
}

} // namespace eng::ui
