#pragma once
#include "engine/physics/Collider.h"

namespace eng {

class SphereCollider : public Collider {
  public:
    /// Metres before scale; the largest scale axis applies.
    float radius() const { return radius_; }
    void setRadius(float r);

    std::unique_ptr<btCollisionShape> makeShape(glm::vec3 scale) const override;
    float volume(glm::vec3 scale) const override;

  private:
    float radius_ = 0.5f;
};

} // namespace eng
