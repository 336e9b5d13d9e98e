#pragma once
// A ray-cast wheel on the nearest Rigidbody above it. Each physics step it casts
// from its mount point down the body's -y, pushes the body up with its spring and
// damper, spins the wheel from motor and brake torque and drives the tyre forces
// from the friction curves. Put it on a child object of the car at the top of the
// suspension travel; the wheel hangs `suspensionDistance` below that point.
#include "engine/physics/WheelFrictionCurve.h"
#include "engine/scene/Component.h"

#include <algorithm>
#include <cstddef>
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

class btCollisionWorld;

namespace eng {

class Collider;
class Rigidbody;

/// Suspension: force = spring · compression + damper · compression speed (N, m, m/s).
/// targetPosition (0 extended .. 1 compressed) is kept with the settings; the rest
/// height follows from spring and load.
struct JointSpring {
    float spring = 35000;
    float damper = 4500;
    float targetPosition = 0.5f;
};

struct WheelHit {
    glm::vec3 point{0.0f};
    glm::vec3 normal{0.0f, 1.0f, 0.0f};
    glm::vec3 forwardDir{0.0f, 0.0f, 1.0f};
    glm::vec3 sidewaysDir{1.0f, 0.0f, 0.0f};
    /// Suspension force, the tyre's load (N).
    float force = 0;
    /// Ground speed minus tread speed (m/s): negative when driving, positive when braking.
    float forwardSlip = 0;
    /// Sideways speed of the contact (m/s), positive to the wheel's right.
    float sidewaysSlip = 0;
    Ref<Collider> collider;
};

class WheelCollider : public Component {
  public:
    float radius() const { return radius_; }
    void setRadius(float r);
    /// kg; the wheel's spin inertia is mass · radius² / 2.
    float mass() const { return mass_; }
    void setMass(float kg);
    /// Suspension travel (m).
    float suspensionDistance() const { return suspensionDistance_; }
    void setSuspensionDistance(float d);
    /// Height above the tyre's contact where the wheel's forces act (m).
    float forceAppPointDistance() const { return forceAppPointDistance_; }
    void setForceAppPointDistance(float d) { forceAppPointDistance_ = d; }
    /// Mount point offset in the object's local frame.
    glm::vec3 center() const { return center_; }
    void setCenter(glm::vec3 c) { center_ = c; }
    const JointSpring& suspensionSpring() const { return spring_; }
    void setSuspensionSpring(const JointSpring& s);
    const WheelFrictionCurve& forwardFriction() const { return forward_; }
    void setForwardFriction(const WheelFrictionCurve& c) { forward_ = c; }
    const WheelFrictionCurve& sidewaysFriction() const { return sideways_; }
    void setSidewaysFriction(const WheelFrictionCurve& c) { sideways_ = c; }
    /// N·m; positive drives forward.
    float motorTorque() const { return motorTorque_; }
    void setMotorTorque(float t);
    /// N·m, never negative; holds the wheel's spin toward zero.
    float brakeTorque() const { return brakeTorque_; }
    void setBrakeTorque(float t);
    /// Degrees about the body's up axis; positive turns right.
    float steerAngle() const { return steerAngle_; }
    void setSteerAngle(float degrees);
    /// N·m·s/rad of spin lost to bearings and rolling.
    float wheelDampingRate() const { return dampingRate_; }
    void setWheelDampingRate(float r) { dampingRate_ = r < 0 ? 0 : r; }

    /// Spin in revolutions per minute (ω · 60 / 2π).
    float rpm() const;
    /// Sets the spin, as for a wheel already rolling when its body is put back in motion.
    void setRpm(float rpm);
    bool isGrounded() const { return grounded_; }
    /// False while airborne; `hit` is left unchanged then.
    bool getGroundHit(WheelHit& hit) const;
    /// Centre and orientation of the visual wheel (steer and spin included).
    void getWorldPose(glm::vec3& pos, glm::quat& rot) const;
    Rigidbody* attachedRigidbody() const { return attached_.get(); }

    void onEnable() override;
    void onDisable() override;
    ~WheelCollider() override;

    // --- internal ---
    void setAttached(Rigidbody* rb) { attached_ = rb; }
    /// One step of every wheel of the body.
    static void solveWheels(Rigidbody& rb, btCollisionWorld& world, float dt);
    /// One step of the wheels of these bodies, with the same result as one body after the
    /// other in this order.
    static void solveWheels(Rigidbody* const* bodies, size_t count, float dt);

  private:
    float inertia() const { return std::max(1e-4f, mass_ * radius_ * radius_ * 0.5f); }

    float radius_ = 0.5f;
    float mass_ = 20;
    float suspensionDistance_ = 0.3f;
    float forceAppPointDistance_ = 0;
    glm::vec3 center_{0.0f};
    JointSpring spring_;
    WheelFrictionCurve forward_;
    WheelFrictionCurve sideways_;
    float motorTorque_ = 0;
    float brakeTorque_ = 0;
    float steerAngle_ = 0;
    float dampingRate_ = 0.25f;

    Ref<Rigidbody> attached_;
    bool registered_ = false;
    float omega_ = 0;     // rad/s
    float spinAngle_ = 0; // radians, for the visual wheel
    float compression_ = 0;
    bool grounded_ = false;
    bool reverseSolve_ = false; // the order of this step's friction passes (first wheel of a body)
    WheelHit hit_;
    glm::vec3 localMount_{0.0f}; // in the body object's frame
};

} // namespace eng
