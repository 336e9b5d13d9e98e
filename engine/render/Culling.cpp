/*
 * Decides what drawing can leave out and where the sun's shadow map looks. fitShadowMap() places
 * the map around a slice of the view on a world-fixed texel grid, and cullProjectionOf() later
 * cuts out the part for a range of those texels. clusterTriangles() regroups a mesh into compact
 * runs with boxes of their own, which suits box tests like the ones here. An occlusion volume that
 * could not be built hides nothing, and the shadow region test works on a bounding rectangle, so
 * both err towards keeping a box.
 */
#include "engine/render/Culling.h"

#include <algorithm>
#include <cmath>
#include <glm/gtc/matrix_transform.hpp>

namespace eng {

ShadowFit fitShadowMap(glm::vec3 eye, const glm::quat& rotation, float verticalFovDegrees, float aspect,
                       float near, float far, glm::vec3 sunDirection, int mapSize, float casterReach) {
    const float ty = std::tan(glm::radians(verticalFovDegrees) * 0.5f), tx = ty * aspect;
    glm::vec3 corners[8];
    int k = 0;
    for (float z : {near, far})
        for (float sx : {-1.0f, 1.0f})
            for (float sy : {-1.0f, 1.0f})
                corners[k++] = eye + rotation * glm::vec3(sx * tx * z, sy * ty * z, z);
    glm::vec3 centre(0.0f);
    for (const glm::vec3& c : corners)
        centre += c / 8.0f;
    float radius = 0;
    for (const glm::vec3& c : corners)
        radius = std::max(radius, glm::length(c - centre));
    // The radius depends on the slice's shape, not on where the camera points. Rounding up to
    // whole metres damps float noise that would otherwise change the texel size from frame to
    // frame.
    radius = std::max(std::ceil(radius), 1.0f);

    const glm::vec3 dir = glm::normalize(sunDirection);
    // lookAt() needs an up vector that is not parallel to the view direction, so a nearly vertical
    // sun takes z instead.
    const glm::vec3 up = std::abs(dir.y) > 0.99f ? glm::vec3(0, 0, 1) : glm::vec3(0, 1, 0);
    // Looking from the origin rather than from the eye makes this frame depend on the sun's
    // direction alone; the texel grid stays fixed in the world because of it.
    const glm::mat4 lightView = glm::lookAt(glm::vec3(0.0f), dir, up);
    glm::vec3 c = glm::vec3(lightView * glm::vec4(centre, 1.0f));
    const float size = static_cast<float>(std::max(mapSize, 1));
    const float texel = 2 * radius / size;
    // With radius 32 and a 1024 map a texel is 0.0625, so c.x = 10.1 drops to 161 texels, 10.0625,
    // and corner.x below becomes 161 - 512 = -351.
    c.x = std::floor(c.x / texel) * texel;
    c.y = std::floor(c.y / texel) * texel;
    // The depth range steps with the view rather than following it, so depths stay put.
    constexpr float kDepthStep = 16.0f;
    const float depth = std::floor(-c.z / kDepthStep) * kDepthStep;
    // The centre lies between depth and depth + 16 along the light, so the range holds the whole
    // sphere. A centre at 37 with radius 32 gives depth 32 and zFar 80, past the sphere's end at
    // 69. zNear may be negative, which an orthographic projection allows.
    const float zNear = depth - radius - casterReach, zFar = depth + kDepthStep + radius;
    ShadowFit fit;
    fit.texel = texel;
    fit.viewProjection =
        glm::ortho(c.x - radius, c.x + radius, c.y - radius, c.y + radius, zNear, zFar) * lightView;
    fit.lightView = lightView;
    fit.corner = glm::ivec2(glm::round((glm::vec2(c) - radius) / texel));
    fit.zNear = zNear;
    fit.zFar = zFar;

    // The slice's own footprint in the map, widened by a few texels for the filter and the
    // receivers' normal offset, and snapped outwards to whole texels.
    glm::vec2 lo(1e30f), hi(-1e30f);
    for (const glm::vec3& corner : corners) {
        const glm::vec2 p(lightView * glm::vec4(corner, 1.0f));
        lo = glm::min(lo, p);
        hi = glm::max(hi, p);
    }
    const glm::vec2 origin(c.x - radius, c.y - radius);
    glm::vec2 t0 = glm::floor((lo - origin) / texel) - 4.0f, t1 = glm::ceil((hi - origin) / texel) + 4.0f;
    t0 = glm::clamp(t0, glm::vec2(0.0f), glm::vec2(size));
    t1 = glm::clamp(t1, t0, glm::vec2(size));
    fit.region = glm::vec4(t0 / size, t1 / size);
    // At least one texel wide, since ortho() divides by the width and a region clamped to nothing
    // would have none.
    const glm::vec2 a = origin + t0 * texel, b = origin + glm::max(t1, t0 + 1.0f) * texel;
    fit.cullProjection = glm::ortho(a.x, b.x, a.y, b.y, zNear, zFar) * lightView;
    return fit;
}

glm::mat4 ShadowFit::cullProjectionOf(glm::ivec2 lo, glm::ivec2 hi) const {
    // hi is exclusive and raised to at least lo + 1 on each axis, so an empty range still gives a
    // finite matrix.
    const glm::vec2 a = glm::vec2(corner + lo) * texel, b = glm::vec2(corner + glm::max(hi, lo + 1)) * texel;
    return glm::ortho(a.x, b.x, a.y, b.y, zNear, zFar) * lightView;
}

std::vector<TriangleCluster> clusterTriangles(const std::vector<glm::vec3>& positions,
                                              const std::vector<uint32_t>& indices, size_t perCluster,
                                              std::vector<uint32_t>& regrouped) {
    std::vector<TriangleCluster> clusters;
    regrouped.clear();
    if (positions.empty()) return clusters;
    const size_t triangles = indices.size() / 3;
    auto vertex = [&](size_t k) {
        const uint32_t i = indices[k];
        return i < positions.size() ? i : 0u;
    };
    std::vector<glm::vec3> centres(triangles);
    std::vector<uint32_t> order(triangles);
    for (size_t t = 0; t < triangles; ++t) {
        centres[t] =
            (positions[vertex(3 * t)] + positions[vertex(3 * t + 1)] + positions[vertex(3 * t + 2)]) / 3.0f;
        order[t] = static_cast<uint32_t>(t);
    }
    // With 0, a range of one triangle would still count as too large and be pushed back unchanged
    // forever.
    perCluster = std::max<size_t>(perCluster, 1);
    regrouped.reserve(triangles * 3);
    // Depth first, so the clusters of one half come before those of the other.
    std::vector<std::pair<size_t, size_t>> pending{{0, triangles}};
    while (!pending.empty()) {
        const auto [begin, end] = pending.back();
        pending.pop_back();
        if (begin >= end) continue;
        if (end - begin > perCluster) {
            glm::vec3 lo(1e30f), hi(-1e30f);
            for (size_t k = begin; k < end; ++k) {
                lo = glm::min(lo, centres[order[k]]);
                hi = glm::max(hi, centres[order[k]]);
            }
            const glm::vec3 extent = hi - lo;
            const int axis = extent.x >= extent.y && extent.x >= extent.z ? 0 : extent.y >= extent.z ? 1 : 2;
            const size_t mid = begin + (end - begin) / 2;
            const auto first = order.begin() + static_cast<std::ptrdiff_t>(begin);
            // Only which half a triangle falls in matters, not the order inside it, so a partial
            // sort is enough. Ten triangles with perCluster 4 split into 5 and 5, then into
            // clusters of 2, 3, 2 and 3.
            std::nth_element(first, order.begin() + static_cast<std::ptrdiff_t>(mid),
                             order.begin() + static_cast<std::ptrdiff_t>(end),
                             [&](uint32_t a, uint32_t b) { return centres[a][axis] < centres[b][axis]; });
            // The stack is last in, first out: the second half goes on first so that the first
            // half is finished before it.
            pending.emplace_back(mid, end);
            pending.emplace_back(begin, mid);
            continue;
        }
        TriangleCluster c;
        c.firstIndex = static_cast<uint32_t>(regrouped.size());
        c.boxMin = glm::vec3(1e30f);
        c.boxMax = glm::vec3(-1e30f);
        for (size_t k = begin; k < end; ++k)
            for (size_t corner = 0; corner < 3; ++corner) {
                const uint32_t i = vertex(3 * size_t(order[k]) + corner);
                regrouped.push_back(i);
                c.boxMin = glm::min(c.boxMin, positions[i]);
                c.boxMax = glm::max(c.boxMax, positions[i]);
            }
        c.indexCount = static_cast<uint32_t>(regrouped.size()) - c.firstIndex;
        clusters.push_back(c);
    }
    return clusters;
}

bool isNegligibleCaster(glm::vec3 boxMin, glm::vec3 boxMax, glm::vec3 eye, float texel, float minAngle) {
    const float radius = glm::length(boxMax - boxMin) * 0.5f;
    if (radius < texel) return true;
    const glm::vec3 nearest = glm::clamp(eye, boxMin, boxMax);
    // Compares size with distance without dividing, so an eye inside the box, at distance 0, keeps
    // the caster. With radius 0.5 and minAngle 0.01 a caster drops out beyond 50 m.
    return radius < glm::length(nearest - eye) * minAngle;
}

OcclusionVolume OcclusionVolume::behind(glm::vec3 eye, const std::array<glm::vec3, 4>& corners) {
    OcclusionVolume v;
    const glm::vec3 centre = (corners[0] + corners[1] + corners[2] + corners[3]) * 0.25f;
    const glm::vec3 across = glm::cross(corners[1] - corners[0], corners[3] - corners[0]);
    if (glm::dot(across, across) < 1e-12f) return v;
    glm::vec3 n = glm::normalize(across);
    const float eyeSide = glm::dot(n, eye - centre);
    // Seen edge-on the quad hides nothing worth the test.
    if (std::abs(eyeSide) < 1e-3f) return v;
    // The normal points away from the eye, so the inside of this plane is the space behind the
    // quad.
    if (eyeSide > 0) n = -n;
    v.planes[0] = math::Plane::fromNormalPoint(n, centre);
    for (int i = 0; i < 4; ++i) {
        const glm::vec3 a = corners[size_t(i)] - eye, b = corners[size_t((i + 1) % 4)] - eye;
        const glm::vec3 c = glm::cross(a, b);
        // An eye in line with an edge leaves that side plane undefined. Returning here keeps valid
        // false, so hides() ignores the planes filled so far.
        if (glm::dot(c, c) < 1e-12f) return v;
        glm::vec3 side = glm::normalize(c);
        if (glm::dot(side, centre - eye) < 0) side = -side;
        v.planes[size_t(i + 1)] = math::Plane::fromNormalPoint(side, eye);
    }
    v.valid = true;
    return v;
}

bool OcclusionVolume::hides(glm::vec3 mn, glm::vec3 mx) const {
    if (!valid) return false;
    for (const math::Plane& p : planes) {
        // The corner furthest out of the plane's inside decides.
        const glm::vec3 out(p.normal.x >= 0 ? mn.x : mx.x, p.normal.y >= 0 ? mn.y : mx.y,
                            p.normal.z >= 0 ? mn.z : mx.z);
        if (p.signedDistance(out) < 0) return false;
    }
    return true;
}

bool reachesShadowRegion(const glm::mat4& shadowMatrix, const glm::vec4& region, glm::vec3 boxMin,
                         glm::vec3 boxMax, float margin) {
    const glm::vec3 lo = boxMin - glm::vec3(margin), hi = boxMax + glm::vec3(margin);
    // The sun's projection is orthographic: the box's corners bound its image.
    glm::vec3 mn(1e30f), mx(-1e30f);
    for (int i = 0; i < 8; ++i) {
        const glm::vec3 c(i & 1 ? hi.x : lo.x, i & 2 ? hi.y : lo.y, i & 4 ? hi.z : lo.z);
        const glm::vec4 p = shadowMatrix * glm::vec4(c, 1.0f);
        const glm::vec3 q = glm::vec3(p) / p.w;
        mn = glm::min(mn, q);
        mx = glm::max(mx, q);
    }
    // This is the rectangle around the projected box, so a slanted box can pass on a corner it
    // does not fill. Depth is checked at the far end only; a box nearer the sun than the map's
    // start still passes.
    return mx.x > region.x && mn.x < region.z && mx.y > region.y && mn.y < region.w && mn.z < 1.0f;
}

} // namespace eng
