#pragma once
#include "engine/physics/Collider.h"

namespace eng {

class CapsuleCollider : public Collider {
  public:
    float radius() const { return radius_; }
    void setRadius(float r);
    /// Total length including both caps (metres before scale).
    float height() const { return height_; }
    void setHeight(float h);
    /// Axis of the capsule: 0 x, 1 y, 2 z.
    int direction() const { return direction_; }
    void setDirection(int axis);

    std::unique_ptr<btCollisionShape> makeShape(glm::vec3 scale) const override;
    float volume(glm::vec3 scale) const override;

  private:
    void scaled(glm::vec3 scale, float& r, float& cylinder) const;
    float radius_ = 0.5f;
    float height_ = 2.0f;
    int direction_ = 1;
};

} // namespace eng
