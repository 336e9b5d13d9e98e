#pragma once
// The physics world of the running scene: a System whose physics step advances
// Bullet by exactly one fixed step, then delivers contact and trigger callbacks.
//
// Components register themselves while enabled; shapes and compounds are built
// lazily (before the next step or query), so building a prefab costs one rebuild.
// The Bullet world is made afresh whenever the last body leaves it (a scene
// change, a test's runtime reset), so a scene replays identically.
#include "engine/scene/Runtime.h"

#include <cstdint>
#include <glm/glm.hpp>
#include <memory>
#include <vector>

class btActionInterface;
class btDiscreteDynamicsWorld;
class btCollisionObject;
class btDynamicsWorld;

namespace eng {

class Rigidbody;
class Collider;
class WheelCollider;

namespace detail {
struct BodyLink;
}

class PhysicsWorld final : public System {
  public:
    static PhysicsWorld& get();
    ~PhysicsWorld() override;

    void physicsStep(float dt) override;
    void sceneUnloading(Scene&) override;

    glm::vec3 gravity() const { return gravity_; }
    void setGravity(glm::vec3 g);
    void ignoreLayerCollision(int a, int b, bool ignore);
    bool getIgnoreLayerCollision(int a, int b) const;
    /// Bit i set when `layer` collides with layer i.
    std::uint32_t collisionMask(int layer) const;
    /// Back to default gravity and an all-colliding layer matrix (tests).
    void resetSettings();

    /// Builds bodies and shapes that changed since the last step.
    void flush();
    btDiscreteDynamicsWorld& bullet();
    /// Counts the Bullet worlds made: object ids and addresses repeat only across them.
    std::uint64_t generation() const { return generation_; }
    /// Steps run by this world since it was made (diagnostics).
    long long stepCount() const { return steps_; }
    /// Wall-clock seconds spent in those steps (diagnostics, for benchmarks).
    double stepSeconds() const { return stepSeconds_; }
    /// Changes whenever an object comes or goes or a static one moves: what the batched
    /// rays keep of the world's layout is stale then.
    std::uint64_t layoutVersion() const { return layoutVersion_; }
    /// Changes whenever the broadphase bounds of an object may have changed: at each step
    /// and at each `updateBounds`.
    std::uint64_t boundsVersion() const { return boundsVersion_; }
    /// Bullet's bounds of a moved object brought up to date, between steps.
    void updateBounds(btCollisionObject* o);

    // --- internal: called by the components of engine/physics ---
    void addRigidbody(Rigidbody* rb);
    void removeRigidbody(Rigidbody* rb);
    void rigidbodyChanged(Rigidbody* rb);
    void addCollider(Collider* c);
    void removeCollider(Collider* c);
    void colliderChanged(Collider* c);
    /// Its transform or layer changed: synced before the next step.
    void colliderMoved(Collider* c);
    void addWheel(WheelCollider* w);
    void removeWheel(WheelCollider* w);
    /// A body's wheel action, the only kind of Bullet action the world expects.
    void addWheelAction(btActionInterface* a);
    void removeWheelAction(btActionInterface* a);
    /// From a wheel action inside the step: the body's wheels are solved with the others'.
    void wheelsDue(Rigidbody& rb, float dt);
    std::uint32_t newLinkId() { return nextLinkId_++; }
    /// Adds a Bullet object with group 1 << layer and the layer's mask.
    void addObject(btCollisionObject* o, detail::BodyLink& link);
    void removeObject(btCollisionObject* o, detail::BodyLink& link);
    bool shouldPair(const detail::BodyLink& a, const detail::BodyLink& b) const;
    void staticMoved() { ++layoutVersion_; }

  private:
    PhysicsWorld();
    struct Impl;
    void ensureWorld();
    void registered();
    void unregistered();
    void resolveDirty();
    void syncIn();
    void syncOut();
    void deliverEvents();
    void refreshFilters();
    static void preTick(btDynamicsWorld* w, float dt);
    static void postTick(btDynamicsWorld* w, float dt);

    std::unique_ptr<Impl> impl_;
    glm::vec3 gravity_{0.0f, -9.81f, 0.0f};
    std::uint32_t layerMatrix_[32];
    bool filtersDirty_ = false;
    int registeredCount_ = 0;
    std::uint32_t nextLinkId_ = 1;
    long long steps_ = 0;
    std::uint64_t generation_ = 0;
    double stepSeconds_ = 0;
    std::uint64_t layoutVersion_ = 0;
    std::uint64_t boundsVersion_ = 0;
    bool stepping_ = false;

    std::vector<Rigidbody*> rigidbodies_;
    std::vector<Collider*> colliders_;
    std::vector<WheelCollider*> wheels_;
    std::vector<Collider*> dirtyColliders_;
    std::vector<Collider*> movedColliders_;
    std::vector<Collider*> syncing_;
    std::uint64_t nextSyncOrder_ = 0;
    std::vector<WheelCollider*> dirtyWheels_;
    std::vector<Rigidbody*> dirtyBodies_;
};

} // namespace eng
