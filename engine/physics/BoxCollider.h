#pragma once
#include "engine/physics/Collider.h"

namespace eng {

class BoxCollider : public Collider {
  public:
    /// Full edge lengths in the object's local frame (metres before scale).
    glm::vec3 size() const { return size_; }
    void setSize(glm::vec3 s);

    std::unique_ptr<btCollisionShape> makeShape(glm::vec3 scale) const override;
    float volume(glm::vec3 scale) const override;

  private:
    glm::vec3 size_{1.0f};
};

} // namespace eng
