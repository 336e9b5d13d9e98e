#pragma once
// A body moved by the physics step. Colliders on its object and on children that
// have no Rigidbody of their own form one compound shape. The body's pose is read
// from the Transform before each step (so teleports work) and written back after it.
#include "engine/scene/Component.h"

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <memory>
#include <vector>

class btRigidBody;

namespace eng {

class Collider;
class WheelCollider;
namespace detail {
struct BodyLink;
}

enum class ForceMode {
    Force,          ///< N, spread over the next step
    Acceleration,   ///< m/s², mass ignored
    Impulse,        ///< N·s, applied at once
    VelocityChange, ///< m/s, applied at once, mass ignored
};

/// Freeze flags (bit values as game engines number them).
enum RigidbodyConstraints : unsigned {
    kConstraintsNone = 0,
    kFreezePositionX = 2,
    kFreezePositionY = 4,
    kFreezePositionZ = 8,
    kFreezePosition = 14,
    kFreezeRotationX = 16,
    kFreezeRotationY = 32,
    kFreezeRotationZ = 64,
    kFreezeRotation = 112,
    kFreezeAll = 126,
};

class Rigidbody : public Component {
  public:
    Rigidbody();
    ~Rigidbody() override;

    float mass() const { return mass_; }
    void setMass(float kg);
    /// Linear drag (1/s): velocity shrinks by 1 / (1 + drag·dt) per step.
    float drag() const { return drag_; }
    void setDrag(float d);
    float angularDrag() const { return angularDrag_; }
    void setAngularDrag(float d);
    bool useGravity() const { return useGravity_; }
    void setUseGravity(bool on);
    /// A kinematic body is moved only through its Transform; it pushes others.
    bool isKinematic() const { return isKinematic_; }
    void setIsKinematic(bool on);
    /// In the object's local frame. Computed from the colliders until set.
    glm::vec3 centerOfMass() const;
    void setCenterOfMass(glm::vec3 local);
    void resetCenterOfMass();
    glm::vec3 worldCenterOfMass() const;
    /// rad/s; the spin is clamped to it every step.
    float maxAngularVelocity() const { return maxAngularVelocity_; }
    void setMaxAngularVelocity(float w) { maxAngularVelocity_ = w < 0 ? 0 : w; }
    unsigned constraints() const { return constraints_; }
    void setConstraints(unsigned flags);
    /// Below both speeds (m/s, rad/s) for 2 s the body sleeps until touched or pushed.
    void setSleepThreshold(float linear, float angular);
    float sleepLinearThreshold() const { return sleepLinear_; }
    float sleepAngularThreshold() const { return sleepAngular_; }
    bool isSleeping() const;
    void wakeUp();

    /// World-space m/s.
    glm::vec3 velocity() const;
    void setVelocity(glm::vec3 v);
    /// World-space rad/s.
    glm::vec3 angularVelocity() const;
    void setAngularVelocity(glm::vec3 w);
    /// Velocity of the body at a world point, including its spin.
    glm::vec3 getPointVelocity(glm::vec3 worldPoint) const;

    void addForce(glm::vec3 force, ForceMode mode = ForceMode::Force);
    /// Force in the body's local axes.
    void addRelativeForce(glm::vec3 force, ForceMode mode = ForceMode::Force);
    void addTorque(glm::vec3 torque, ForceMode mode = ForceMode::Force);
    void addRelativeTorque(glm::vec3 torque, ForceMode mode = ForceMode::Force);
    void addForceAtPosition(glm::vec3 force, glm::vec3 worldPoint, ForceMode mode = ForceMode::Force);

    void onEnable() override;
    void onDisable() override;

    // --- internal ---
    btRigidBody* body() const;
    detail::BodyLink& link();
    bool inWorld() const;
    void attachCollider(Collider* c);
    void detachCollider(Collider* c);
    void attachWheel(WheelCollider* w);
    void detachWheel(WheelCollider* w);
    const std::vector<WheelCollider*>& wheels() const;
    void rebuild();           // compound shape, mass properties
    void syncFromTransform(); // before the step
    void syncToTransform();   // after the step
    void refreshLayer();
    void clampSpin();

    void create();
    void destroyBody();

  private:
    struct Impl;
    void applySettings();
    std::unique_ptr<Impl> impl_;
    float mass_ = 1;
    float drag_ = 0;
    float angularDrag_ = 0.05f;
    bool useGravity_ = true;
    bool isKinematic_ = false;
    float maxAngularVelocity_ = 7;
    unsigned constraints_ = 0;
    float sleepLinear_ = 0.8f;
    float sleepAngular_ = 1.0f;
    glm::vec3 com_{0.0f};
    bool comSet_ = false;
    glm::vec3 pendingVelocity_{0.0f}, pendingAngular_{0.0f};
};

} // namespace eng
