#pragma once
// Box-against-frustum tests shared by the visibility pass and the backends, in the
// min/max form the renderers use; the geometry is engine/math's.
#include "engine/math/Frustum.h"

#include <array>
#include <cstdint>
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <vector>

namespace eng {

struct FrustumPlanes {
    math::Frustum frustum;

    /// Planes of a projection * view matrix (GL clip space).
    static FrustumPlanes fromMatrix(const glm::mat4& viewProjection) {
        return {math::Frustum::fromMatrix(viewProjection)};
    }
    /// True unless the box lies wholly outside one plane (conservative).
    bool intersects(glm::vec3 boxMin, glm::vec3 boxMax) const {
        return frustum.intersects(math::Bounds::fromMinMax(boxMin, boxMax));
    }
};

/// What a solid flat convex quad hides from an eye: the space behind the quad and inside the
/// four planes through the eye and its edges.
struct OcclusionVolume {
    std::array<math::Plane, 5> planes; ///< facing inward
    bool valid = false;                ///< false when the eye lies in the quad's plane or the quad is flat

    /// `corners` in order around the quad.
    static OcclusionVolume behind(glm::vec3 eye, const std::array<glm::vec3, 4>& corners);
    /// True only when the whole box lies inside, so none of it can show.
    bool hides(glm::vec3 boxMin, glm::vec3 boxMax) const;
};

/// The world box around a local box moved by `m`.
inline void transformBounds(const glm::mat4& m, glm::vec3 localMin, glm::vec3 localMax, glm::vec3& worldMin,
                            glm::vec3& worldMax) {
    const math::Bounds b = math::transformBounds(m, math::Bounds::fromMinMax(localMin, localMax));
    worldMin = b.min();
    worldMax = b.max();
}

/// Where the sun's shadow map looks this frame. The map spans a square fixed by the sphere
/// around the shadowed slice of the view, so texels keep their size and place as the camera
/// turns and edges do not swim; only `region`, the part of it the view's slice covers, is
/// drawn and read.
struct ShadowFit {
    glm::mat4 viewProjection{1.0f}; ///< world to the whole map's clip space
    glm::mat4 cullProjection{1.0f}; ///< world to the clip space of `region` alone, for casters
    glm::vec4 region{0, 0, 1, 1};   ///< min x, min y, max x, max y in map uv, on texel edges
    float texel = 0.05f;            ///< metres a texel spans
    // The map's place in the sun's frame: its corner on the world-fixed texel grid and its
    // depth range, which moves in whole steps, so a map that slides with the view keeps
    // each still caster's depth where it was, a whole number of texels over.
    glm::mat4 lightView{1.0f};
    glm::ivec2 corner{0}; ///< light-space x, y of texel (0, 0), in texels
    float zNear = 0, zFar = 1;

    /// World to the clip space of map texels [lo, hi), for culling what a part of it holds.
    glm::mat4 cullProjectionOf(glm::ivec2 lo, glm::ivec2 hi) const;
};

/// Fits the map to the slice of a perspective view from `near` to `far` metres.
/// `sunDirection` points the way the light travels; `casterReach` extends the map's depth
/// up-sun so tall things out of the view still cast into it.
ShadowFit fitShadowMap(glm::vec3 eye, const glm::quat& rotation, float verticalFovDegrees, float aspect,
                       float near, float far, glm::vec3 sunDirection, int mapSize, float casterReach);

/// True when some point of the box, pushed up to `margin` metres any way, maps inside `region`
/// (map uv) and before the far end of the map through `shadowMatrix` (world to map uv and
/// depth 0..1). A box that does not can take no shadow this frame.
bool reachesShadowRegion(const glm::mat4& shadowMatrix, const glm::vec4& region, glm::vec3 boxMin,
                         glm::vec3 boxMax, float margin);

/// A run of a mesh's triangles that lie close together, with the local box around them.
struct TriangleCluster {
    glm::vec3 boxMin{0.0f}, boxMax{0.0f};
    uint32_t firstIndex = 0, indexCount = 0; ///< into the regrouped indices
};

/// Regroups a mesh's triangles into clusters of at most `perCluster` neighbours (splitting
/// along the longest side of their centres' box), so a draw can leave out the clusters a
/// frustum does not reach. `regrouped` gets the indices in cluster order, indices past the
/// vertices clamped to the first; clusters next to each other in space tend to be next to
/// each other in it too.
std::vector<TriangleCluster> clusterTriangles(const std::vector<glm::vec3>& positions,
                                              const std::vector<uint32_t>& indices, size_t perCluster,
                                              std::vector<uint32_t>& regrouped);

/// True when a caster is too small for its shadow to show: under a shadow texel, or under
/// `minAngle` radians across as seen from the eye.
bool isNegligibleCaster(glm::vec3 boxMin, glm::vec3 boxMax, glm::vec3 eye, float texel, float minAngle);

} // namespace eng
