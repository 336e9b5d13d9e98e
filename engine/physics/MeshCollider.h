#pragma once
// A static triangle mesh (ground, buildings). Counter-clockwise triangles seen from
// outside are front faces; rays do not hit back faces. Under a Rigidbody it follows
// the Transform like a kinematic shape and never becomes part of the compound.
#include "engine/physics/Collider.h"

#include <cstdint>
#include <vector>

namespace eng {

class MeshCollider : public Collider {
  public:
    /// Copies the triangles. Bad indices and non-finite or degenerate triangles are
    /// dropped with a log line.
    void setMesh(std::vector<glm::vec3> positions, std::vector<std::uint32_t> indices);
    size_t triangleCount() const { return indices_.size() / 3; }

    bool needsOwnObject() const override { return true; }
    std::unique_ptr<btCollisionShape> makeShape(glm::vec3 scale) const override;
    float volume(glm::vec3 scale) const override { return 1; }

  private:
    std::vector<glm::vec3> positions_;
    std::vector<std::uint32_t> indices_;
};

} // namespace eng
