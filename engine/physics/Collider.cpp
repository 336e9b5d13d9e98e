/*
 * Ties a collider to Bullet: it owns the shape and puts it either into a rigidbody's compound or
 * into a collision object of its own. Enabling registers it with PhysicsWorld; while registered,
 * property changes mark the shape stale and notify the world. attachTo() needs a shape from
 * buildShape() first, and detach() undoes it. Between rebuilds, syncOwnObject() carries transform
 * changes over to an own object.
 */
#include "engine/physics/Collider.h"

#include "engine/physics/BodyLink.h"
#include "engine/physics/BulletMath.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/scene/GameObject.h"

#include <btBulletDynamicsCommon.h>

namespace eng {

using detail::toBt;

struct Collider::State {
    // Declared before object, so it is destroyed after the object that points to it.
    std::unique_ptr<btCollisionShape> shape;
    glm::vec3 builtScale{1.0f};
    bool shapeBuilt = false;
    Ref<Rigidbody> rb;
    bool inCompound = false;
    std::unique_ptr<btCollisionObject> object;
    detail::BodyLink link;
    unsigned lastVersion = ~0u;
    bool registered = false;
    bool syncQueued = false;
    std::uint64_t syncOrder = 0;
};

Collider::Collider() : state_(std::make_unique<State>()) {}

Collider::~Collider() {
    if (state_->registered) PhysicsWorld::get().removeCollider(this);
}

void Collider::onEnable() {
    state_->registered = true;
    PhysicsWorld::get().addCollider(this);
}
void Collider::onDisable() {
    // Cleared first, so a changed() during removal no longer reaches the world and the destructor
    // does not remove the collider again.
    state_->registered = false;
    PhysicsWorld::get().removeCollider(this);
}

void Collider::changed() {
    // Only marks the shape stale: a live object may still point to it, so it stays until
    // buildShape() replaces it.
    state_->shapeBuilt = false;
    if (state_->registered) PhysicsWorld::get().colliderChanged(this);
}

void Collider::setIsTrigger(bool on) {
    if (isTrigger_ == on) return;
    isTrigger_ = on;
    changed();
}
void Collider::setMaterial(const PhysicMaterial& m) {
    material_ = m;
    changed();
}
void Collider::setCenter(glm::vec3 c) {
    center_ = c;
    changed();
}

Rigidbody* Collider::attachedRigidbody() const {
    return state_->rb.get();
}
btCollisionShape* Collider::shape() const {
    return state_->shape.get();
}
btCollisionObject* Collider::object() const {
    return state_->object.get();
}
detail::BodyLink* Collider::link() const {
    // Null for a collider inside a compound, which has no object of its own.
    return state_->object ? &state_->link : nullptr;
}

void Collider::shapePose(glm::vec3& pos, glm::quat& rot) const {
    const Transform& t = transform();
    pos = t.transformPoint(center_);
    rot = t.rotation();
}

void Collider::buildShape() {
    const glm::vec3 scale = glm::abs(transform().lossyScale());
    // The scale test is exact, and a null shape is retried on each call.
    if (state_->shapeBuilt && scale == state_->builtScale && state_->shape) return;
    state_->shape = makeShape(scale);
    state_->builtScale = scale;
    state_->shapeBuilt = true;
}

// With a rigidbody the collider joins its compound unless it needs its own object. Otherwise it
// gets one: kinematic when it has a rigidbody or is a character, static when neither holds.
void Collider::attachTo(Rigidbody* rb) {
    auto& st = *state_;
    st.rb = rb;
    if (!st.shape) return; // e.g. a mesh collider without triangles
    if (rb && !needsOwnObject()) {
        st.inCompound = true;
        rb->attachCollider(this);
        return;
    }
    auto& world = PhysicsWorld::get();
    st.object = std::make_unique<btCollisionObject>();
    // Only an object of its own follows the transform; a compound child moves with its body.
    transform().watch(true);
    st.object->setCollisionShape(st.shape.get());
    // A fresh link drops whatever an earlier attachment left behind.
    st.link = detail::BodyLink{};
    st.link.id = world.newLinkId();
    st.link.collider = this;
    st.link.rigidbody = rb;
    st.link.trigger = isTrigger_;
    st.link.layer = gameObject()->layer();
    st.link.character = isCharacter();
    const bool moving = rb != nullptr || isCharacter();
    st.link.kind = moving ? detail::BodyKind::Kinematic : detail::BodyKind::Static;
    int flags = moving ? btCollisionObject::CF_KINEMATIC_OBJECT : btCollisionObject::CF_STATIC_OBJECT;
    if (isTrigger_) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
    st.object->setCollisionFlags(flags);
    st.object->forceActivationState(moving ? DISABLE_DEACTIVATION : ISLAND_SLEEPING);
    st.object->setFriction(material_.friction);
    st.object->setRestitution(material_.bounciness);
    st.object->setUserPointer(&st.link);
    glm::vec3 p;
    glm::quat q;
    shapePose(p, q);
    st.object->setWorldTransform(toBt(p, q));
    st.object->setInterpolationWorldTransform(st.object->getWorldTransform());
    // The pose above is current, so syncOwnObject() does nothing until the transform's version
    // changes.
    st.lastVersion = transform().version();
    world.addObject(st.object.get(), st.link);
}

void Collider::detach() {
    auto& st = *state_;
    if (st.inCompound) {
        // The Ref reads null once the body is destroyed, and then there is no compound to leave.
        if (Rigidbody* rb = st.rb.get()) rb->detachCollider(this);
        st.inCompound = false;
    }
    if (st.object) {
        // The world must let go of the object before it is freed. The shape is kept, so an
        // unchanged one can be attached again.
        PhysicsWorld::get().removeObject(st.object.get(), st.link);
        st.object.reset();
        transform().watch(false);
    }
    st.rb.reset();
}

void Collider::syncOwnObject() {
    auto& st = *state_;
    if (!st.object) return;
    const Transform& t = transform();
    if (t.version() == st.lastVersion) return;
    // Stored before the scale check, so one scale change calls changed() once and not on every
    // sync. The pose is left alone in that case, because attachTo() sets it anew.
    st.lastVersion = t.version();
    if (glm::abs(t.lossyScale()) != st.builtScale) {
        changed(); // rebuilt at the next flush
        return;
    }
    glm::vec3 p;
    glm::quat q;
    shapePose(p, q);
    st.object->setWorldTransform(toBt(p, q));
    PhysicsWorld::get().updateBounds(st.object.get());
    if (st.link.kind == detail::BodyKind::Static) PhysicsWorld::get().staticMoved();
}

std::uint64_t Collider::syncOrder() const {
    return state_->syncOrder;
}
void Collider::setSyncOrder(std::uint64_t order) {
    state_->syncOrder = order;
}
bool Collider::syncQueued() const {
    return state_->syncQueued;
}
void Collider::setSyncQueued(bool on) {
    state_->syncQueued = on;
}

void Collider::refreshLayer() {
    auto& st = *state_;
    // The link holds the layer copied in attachTo(), so a difference means the object was added
    // under the old one. Compound children have no object and are skipped here.
    if (st.object && st.link.layer != gameObject()->layer()) changed();
}

} // namespace eng
