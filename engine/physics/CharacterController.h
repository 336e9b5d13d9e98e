#pragma once
// A walking capsule moved only by move(): it slides along walls, climbs steps up to
// stepOffset and slopes up to slopeLimit, and stands still on walkable slopes.
// Always upright; rigid bodies collide with it, rays hit it. Disabled, it neither
// moves nor collides.
#include "engine/physics/Collider.h"

namespace eng {

enum CollisionFlags : unsigned {
    kCollisionNone = 0,
    kCollisionSides = 1,
    kCollisionAbove = 2,
    kCollisionBelow = 4,
};

class CharacterController : public Collider {
  public:
    CharacterController();
    ~CharacterController() override;

    float height() const { return height_; }
    void setHeight(float h);
    float radius() const { return radius_; }
    void setRadius(float r);
    /// Steepest walkable ground (degrees).
    float slopeLimit() const { return slopeLimit_; }
    void setSlopeLimit(float degrees);
    /// Highest step climbed without jumping (m).
    float stepOffset() const { return stepOffset_; }
    void setStepOffset(float m);
    /// Gap kept between the capsule and what it touches (m).
    float skinWidth() const { return skinWidth_; }
    void setSkinWidth(float m);
    /// Moves shorter than this are ignored (m).
    float minMoveDistance() const { return minMoveDistance_; }
    void setMinMoveDistance(float m);

    /// Moves by `motion` (world metres) with collisions; returns CollisionFlags bits.
    unsigned move(glm::vec3 motion);
    /// Standing on walkable ground after the last move.
    bool isGrounded() const { return grounded_; }
    /// Displacement of the last move over the frame time (m/s).
    glm::vec3 velocity() const { return velocity_; }
    unsigned collisionFlags() const { return flags_; }

    bool needsOwnObject() const override { return true; }
    bool isCharacter() const override { return true; }
    std::unique_ptr<btCollisionShape> makeShape(glm::vec3 scale) const override;
    float volume(glm::vec3 scale) const override;
    void shapePose(glm::vec3& pos, glm::quat& rot) const override;

  private:
    struct Memo;
    glm::vec3 capsuleCenter() const;
    unsigned sweepAndSlide(glm::vec3 start, glm::vec3 motion, glm::vec3& end, glm::vec3& lo, glm::vec3& hi);
    float height_ = 2;
    float radius_ = 0.5f;
    float slopeLimit_ = 45;
    float stepOffset_ = 0.3f;
    float skinWidth_ = 0.08f;
    float minMoveDistance_ = 0.001f;
    bool grounded_ = false;
    glm::vec3 velocity_{0.0f};
    unsigned flags_ = 0;
    // The last move, replayed while it asks the same and nothing it could touch changed
    // (a character standing still asks the same every frame).
    std::unique_ptr<Memo> memo_;
};

} // namespace eng
