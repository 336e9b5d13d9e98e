#pragma once
// Box-against-frustum tests shared by the visibility pass and the backends, in the
// min/max form the renderers use; the geometry is engine/math's.
#include "engine/math/Frustum.h"

#include <glm/glm.hpp>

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

/// The world box around a local box moved by `m`.
inline void transformBounds(const glm::mat4& m, glm::vec3 localMin, glm::vec3 localMax, glm::vec3& worldMin,
                            glm::vec3& worldMax) {
    const math::Bounds b = math::transformBounds(m, math::Bounds::fromMinMax(localMin, localMax));
    worldMin = b.min();
    worldMax = b.max();
}

} // namespace eng
