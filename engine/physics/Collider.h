#pragma once
// Base of every shape that takes part in physics. A collider under a Rigidbody
// (on its object or a child without a Rigidbody of its own) moves with it; any
// other collider is static and follows its Transform when moved.
#include "engine/scene/Component.h"

#include <cstdint>
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <memory>

class btCollisionShape;
class btCollisionObject;

namespace eng {

class Rigidbody;
namespace detail {
struct BodyLink;
}

/// Surface values; two touching surfaces use the average of each value.
struct PhysicMaterial {
    float friction = 0.6f;
    float bounciness = 0.0f;
};

class Collider : public Component {
  public:
    Collider();
    ~Collider() override;

    /// A trigger reports onTriggerEnter/Exit and blocks nothing; queries skip it.
    bool isTrigger() const { return isTrigger_; }
    void setIsTrigger(bool on);
    const PhysicMaterial& material() const { return material_; }
    void setMaterial(const PhysicMaterial& m);
    /// Offset of the shape in the object's local frame.
    glm::vec3 center() const { return center_; }
    void setCenter(glm::vec3 c);
    /// The Rigidbody this collider moves with, or nullptr when static.
    Rigidbody* attachedRigidbody() const;

    void onEnable() override;
    void onDisable() override;

    // --- internal ---
    /// The shape with the object's world scale baked in, centred on its origin.
    virtual std::unique_ptr<btCollisionShape> makeShape(glm::vec3 scale) const = 0;
    virtual float volume(glm::vec3 scale) const = 0;
    /// Triggers, meshes and character controllers are objects of their own.
    virtual bool needsOwnObject() const { return isTrigger_; }
    virtual bool isCharacter() const { return false; }
    /// World pose of the shape's origin.
    virtual void shapePose(glm::vec3& pos, glm::quat& rot) const;
    btCollisionShape* shape() const;
    btCollisionObject* object() const;
    detail::BodyLink* link() const;
    void buildShape();
    /// Rigidbody, own object or static: decided by the world when resolving.
    void attachTo(Rigidbody* rb);
    void detach();
    void syncOwnObject();
    void refreshLayer();
    /// Registration order, and whether the world holds it for the next sync.
    std::uint64_t syncOrder() const;
    void setSyncOrder(std::uint64_t order);
    bool syncQueued() const;
    void setSyncQueued(bool on);

  protected:
    /// Call after a change of dimensions.
    void changed();
    struct State;
    std::unique_ptr<State> state_;
    bool isTrigger_ = false;
    PhysicMaterial material_;
    glm::vec3 center_{0.0f};
};

} // namespace eng
