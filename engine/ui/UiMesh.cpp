/*
 * Turns shapes into vertices, indices and draw commands in a batch it only points to. begin() must
 * come first, since it sets the pointer the add methods write through. Each of those appends its
 * vertices, then its indices, and calls command() last, because command() counts back from the end
 * of the index list.
 */
#include "engine/ui/UiMesh.h"

#include <cmath>

namespace eng::ui {

void toRgba8(glm::vec4 c, uint8_t out[4]) {
    for (int i = 0; i < 4; ++i)
        out[i] = static_cast<uint8_t>(std::nearbyint(std::clamp(c[i], 0.0f, 1.0f) * 255.0f));
}

void UiMesh::begin(OverlayBatch* batch, float scale) {
    batch_ = batch;
    scale_ = scale;
    clip_ = unboundedRect();
    batch->vertices.clear();
    batch->indices.clear();
    batch->commands.clear();
}

uint32_t UiMesh::vertex(glm::vec2 p, glm::vec2 uv, const uint8_t rgba[4]) {
    OverlayVertex v{p * scale_, uv, {rgba[0], rgba[1], rgba[2], rgba[3]}};
    batch_->vertices.push_back(v);
    return static_cast<uint32_t>(batch_->vertices.size() - 1);
}

void UiMesh::command(const Texture* tex, uint32_t indexCount) {
    const glm::vec4 clip = clip_.asVec4() * scale_;
    auto& cmds = batch_->commands;
    // Only the last command can grow, which keeps the draw order: textures A, A, B, A under one
    // clip give three commands, not two.
    if (!cmds.empty() && cmds.back().texture == tex && cmds.back().clip == clip) {
        cmds.back().indexCount += indexCount;
        return;
    }
    // The indices are already in the list: with 18 there and 6 of them new, the command starts at
    // 12.
    const auto first = static_cast<uint32_t>(batch_->indices.size()) - indexCount;
    cmds.push_back({tex, first, indexCount, clip});
}

void UiMesh::addQuad(const Texture* tex, const Rect& r, glm::vec4 uv, glm::vec4 color) {
    const glm::vec2 p[4] = {r.min, {r.max.x, r.min.y}, r.max, {r.min.x, r.max.y}};
    const glm::vec2 t[4] = {{uv.x, uv.y}, {uv.z, uv.y}, {uv.z, uv.w}, {uv.x, uv.w}};
    addQuad(tex, p, t, color);
}

void UiMesh::addQuad(const Texture* tex, const glm::vec2 p[4], const glm::vec2 uv[4], glm::vec4 color) {
    if (color.a <= 0.0f) return;
    uint8_t c[4];
    toRgba8(color, c);
    const uint32_t b = vertex(p[0], uv[0], c);
    vertex(p[1], uv[1], c);
    vertex(p[2], uv[2], c);
    vertex(p[3], uv[3], c);
    auto& ix = batch_->indices;
    // Both triangles share the diagonal from corner 0 to corner 2; b = 8 gives 8, 9, 10 and 8, 10,
    // 11.
    ix.insert(ix.end(), {b, b + 1, b + 2, b, b + 2, b + 3});
    command(tex, 6);
}

void UiMesh::addQuad(const Texture* tex, const glm::vec2 p[4], const glm::vec2 uv[4],
                     const glm::vec4 colors[4]) {
    uint32_t b = 0;
    for (int i = 0; i < 4; ++i) {
        uint8_t c[4];
        toRgba8(colors[i], c);
        const uint32_t v = vertex(p[i], uv[i], c);
        if (i == 0) b = v;
    }
    auto& ix = batch_->indices;
    ix.insert(ix.end(), {b, b + 1, b + 2, b, b + 2, b + 3});
    command(tex, 6);
}

void UiMesh::addTriangle(const Texture* tex, const glm::vec2 p[3], const glm::vec2 uv[3], glm::vec4 color) {
    if (color.a <= 0.0f) return;
    uint8_t c[4];
    toRgba8(color, c);
    // Keep the winding counter-clockwise whatever order the caller used.
    const glm::vec2 e1 = p[1] - p[0], e2 = p[2] - p[0];
    // A negative cross product means clockwise, and corners 1 and 2 then swap along with their
    // uvs: (0,0), (0,1), (1,0) gives -1 and goes out as (0,0), (1,0), (0,1).
    const bool ccw = e1.x * e2.y - e1.y * e2.x >= 0.0f;
    const uint32_t b = vertex(p[0], uv[0], c);
    vertex(p[ccw ? 1 : 2], uv[ccw ? 1 : 2], c);
    vertex(p[ccw ? 2 : 1], uv[ccw ? 2 : 1], c);
    batch_->indices.insert(batch_->indices.end(), {b, b + 1, b + 2});
    command(tex, 3);
}

} // namespace eng::ui
