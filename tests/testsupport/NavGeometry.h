#pragma once
// Box-shaped geometry for navigation meshes, shared by the nav tests and benchmarks.
#include <glm/glm.hpp>

#include "engine/nav/NavMesh.h"

namespace testsupport {

/// An axis-aligned box from `lo` to `hi`, all twelve triangles.
eng::NavGeometry NavBox(glm::vec3 lo, glm::vec3 hi);
/// A flat square floor plate, `size` metres wide, centred on `centre`, 0.2 m thick.
eng::NavGeometry FloorPlate(glm::vec3 centre, float size);

} // namespace testsupport
