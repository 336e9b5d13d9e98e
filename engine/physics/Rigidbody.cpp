/*
 * Keeps a Bullet rigid body in step with a Transform and a set of attached colliders. Settings
 * live in the object's own fields and reach Bullet through applySettings, while changes of shape,
 * layer, centre of mass or kinematic state go through rebuild, which takes the body out of the
 * world and adds it again. syncFromTransform carries Transform edits to Bullet and syncToTransform
 * brings simulated poses back; they share lastVersion to tell an outside edit from their own
 * write. While there is no body, velocities wait in pending fields until create applies them.
 */
#include "engine/physics/Rigidbody.h"

#include "engine/physics/BodyLink.h"
#include "engine/physics/BulletMath.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/WheelCollider.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Time.h"

#include <algorithm>
#include <btBulletDynamicsCommon.h>
#include <cmath>

namespace eng {

using detail::toBt;
using detail::toGlm;

namespace {

// Bullet asks kinematic bodies for their pose through the motion state and derives
// their velocity from the change; dynamic bodies are read directly after the step.
struct PoseState final : btMotionState {
    btTransform pose = btTransform::getIdentity();
    void getWorldTransform(btTransform& t) const override { t = pose; }
    void setWorldTransform(const btTransform&) override {}
};

// Hands the wheels of one body to the world after the step's integration, once per step.
struct WheelAction final : btActionInterface {
    Rigidbody* owner = nullptr;
    void updateAction(btCollisionWorld*, btScalar dt) override {
        PhysicsWorld::get().wheelsDue(*owner, static_cast<float>(dt));
    }
    void debugDraw(btIDebugDraw*) override {}
};

} // namespace

struct Rigidbody::Impl {
    // Members are destroyed in reverse order, so the body goes before the motion state and the
    // compound it points to.
    std::unique_ptr<btCompoundShape> compound;
    PoseState motion;
    std::unique_ptr<btRigidBody> body;
    detail::BodyLink link;
    std::vector<Collider*> colliders;
    std::vector<WheelCollider*> wheels;
    WheelAction action;
    // Mirrors whether the action is registered with the world, so that it is neither added nor
    // removed twice.
    bool actionAdded = false;
    bool inWorld = false;
    // The Transform version last matched with the body.
    unsigned lastVersion = ~0u;
    // Volume-weighted centre of the colliders in the object's axes, used while no centre has been
    // set by hand.
    glm::vec3 autoCom{0.0f};
};

Rigidbody::Rigidbody() : impl_(std::make_unique<Impl>()) {
    impl_->action.owner = this;
}

Rigidbody::~Rigidbody() {
    if (impl_->inWorld) PhysicsWorld::get().removeRigidbody(this);
}

btRigidBody* Rigidbody::body() const {
    return impl_->body.get();
}
detail::BodyLink& Rigidbody::link() {
    return impl_->link;
}
bool Rigidbody::inWorld() const {
    return impl_->inWorld;
}
const std::vector<WheelCollider*>& Rigidbody::wheels() const {
    return impl_->wheels;
}

void Rigidbody::onEnable() {
    PhysicsWorld::get().addRigidbody(this);
}
void Rigidbody::onDisable() {
    PhysicsWorld::get().removeRigidbody(this);
}

// Starts from an empty compound and a placeholder inertia. The link has to be filled in before
// rebuild, which hands it to the world along with the body.
void Rigidbody::create() {
    auto& im = *impl_;
    auto& world = PhysicsWorld::get();
    im.compound = std::make_unique<btCompoundShape>(true, 0);
    btRigidBody::btRigidBodyConstructionInfo info(mass_, &im.motion, im.compound.get(), btVector3(1, 1, 1));
    im.body = std::make_unique<btRigidBody>(info);
    im.link = detail::BodyLink{};
    im.link.id = world.newLinkId();
    im.link.rigidbody = this;
    im.link.layer = gameObject()->layer();
    im.body->setUserPointer(&im.link);
    im.lastVersion = ~0u;
    im.inWorld = true;
    rebuild();
    // Gives back the motion that was set before the body existed or saved by destroyBody.
    im.body->setLinearVelocity(toBt(pendingVelocity_));
    im.body->setAngularVelocity(toBt(pendingAngular_));
}

void Rigidbody::destroyBody() {
    auto& im = *impl_;
    auto& world = PhysicsWorld::get();
    if (im.actionAdded) {
        world.removeWheelAction(&im.action);
        im.actionAdded = false;
    }
    if (im.body) {
        // Saved so that the velocity getters still answer without a body and create can resume the
        // motion.
        pendingVelocity_ = toGlm(im.body->getLinearVelocity());
        pendingAngular_ = toGlm(im.body->getAngularVelocity());
        world.removeObject(im.body.get(), im.link);
    }
    // The body holds a raw pointer to the compound, so it is freed first.
    im.body.reset();
    im.compound.reset();
    im.inWorld = false;
}

void Rigidbody::attachCollider(Collider* c) {
    impl_->colliders.push_back(c);
    PhysicsWorld::get().rigidbodyChanged(this);
}
void Rigidbody::detachCollider(Collider* c) {
    std::erase(impl_->colliders, c);
    // Outside the world no notice is needed, since the next create rebuilds from the collider
    // list.
    if (impl_->inWorld) PhysicsWorld::get().rigidbodyChanged(this);
}
void Rigidbody::attachWheel(WheelCollider* w) {
    impl_->wheels.push_back(w);
    // Without a body in the world, registration is left to the rebuild that create runs.
    if (impl_->inWorld && !impl_->actionAdded) {
        PhysicsWorld::get().addWheelAction(&impl_->action);
        impl_->actionAdded = true;
    }
}
void Rigidbody::detachWheel(WheelCollider* w) {
    std::erase(impl_->wheels, w);
    if (impl_->wheels.empty() && impl_->actionAdded) {
        PhysicsWorld::get().removeWheelAction(&impl_->action);
        impl_->actionAdded = false;
    }
}

// The Bullet body's origin is the centre of mass, so the child shapes sit at their
// offsets from it; the Transform keeps the object's own origin.
void Rigidbody::rebuild() {
    auto& im = *impl_;
    if (!im.body) return;
    auto& world = PhysicsWorld::get();
    // On the call from create the body has not been added yet, so removeObject must accept that
    // too.
    world.removeObject(im.body.get(), im.link);

    Transform& t = transform();
    const glm::vec3 p = t.position();
    const glm::quat qInv = glm::inverse(t.rotation());
    struct Child {
        Collider* c;
        glm::vec3 pos;
        glm::quat rot;
    };
    std::vector<Child> kids;
    glm::vec3 weighted{0.0f};
    float totalVolume = 0;
    for (Collider* c : im.colliders) {
        if (!c->shape()) continue;
        glm::vec3 cp;
        glm::quat cq;
        c->shapePose(cp, cq);
        // Turns the world pose into the object's axes. Scale is not divided out, so the offsets
        // stay in world-sized units.
        Child k{c, qInv * (cp - p), qInv * cq};
        // The floor gives a shape without volume a tiny weight, so one such collider alone still
        // yields a centre. Volumes 1 and 3 at x = 0 and x = 4 put the centre at x = 3.
        const float v = std::max(1e-6f, c->volume(glm::abs(c->transform().lossyScale())));
        weighted += k.pos * v;
        totalVolume += v;
        kids.push_back(k);
    }
    im.autoCom = totalVolume > 0 ? weighted / totalVolume : glm::vec3(0.0f);
    const glm::vec3 com = centerOfMass();

    im.compound = std::make_unique<btCompoundShape>(true, static_cast<int>(kids.size()));
    im.link.children.clear();
    float friction = 0, bounce = 0;
    for (auto& k : kids) {
        im.compound->addChildShape(toBt(k.pos - com, k.rot), k.c->shape());
        // Added in the same order as the shapes, so that a child index reported by Bullet finds
        // its collider here.
        im.link.children.emplace_back(k.c);
        friction += k.c->material().friction;
        bounce += k.c->material().bounciness;
    }
    // Bullet keeps one friction and one restitution per body, so the colliders' values are
    // averaged. With no shapes the earlier values stay.
    if (!kids.empty()) {
        im.body->setFriction(friction / static_cast<float>(kids.size()));
        im.body->setRestitution(bounce / static_cast<float>(kids.size()));
    }
    // The old compound was freed when the new one was assigned, so the body must be pointed at the
    // new one before anything reads its shape.
    im.body->setCollisionShape(im.compound.get());
    // Needs the filled compound, from which the inertia is worked out, and comes before addObject
    // so that the body enters the world with its flags set.
    applySettings();
    // The centre's offset turns with the object: at x = 10, turned half around y, with a centre at
    // local x = 1, the body's origin lies at x = 9.
    const btTransform pose = toBt(p + t.rotation() * com, t.rotation());
    im.body->setWorldTransform(pose);
    // World, interpolation and motion state poses are set alike, because Bullet would take a
    // difference between them as movement of a kinematic body.
    im.body->setInterpolationWorldTransform(pose);
    im.motion.pose = pose;
    im.lastVersion = t.version();
    im.link.layer = gameObject()->layer();
    im.link.kind = isKinematic_ ? detail::BodyKind::Kinematic : detail::BodyKind::Dynamic;
    world.addObject(im.body.get(), im.link);
    if (!im.wheels.empty() && !im.actionAdded) {
        world.addWheelAction(&im.action);
        im.actionAdded = true;
    }
}

// Pushes all stored settings at once, so each setter can simply call it. Without a body it does
// nothing, and create applies the stored values later.
void Rigidbody::applySettings() {
    auto& im = *impl_;
    if (!im.body) return;
    btRigidBody& b = *im.body;
    if (isKinematic_) {
        b.setCollisionFlags(b.getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT);
        b.setMassProps(0, btVector3(0, 0, 0));
        // Bullet skips the motion state of a sleeping kinematic body, so this one must never fall
        // asleep.
        b.forceActivationState(DISABLE_DEACTIVATION);
    } else {
        b.setCollisionFlags(b.getCollisionFlags() & ~btCollisionObject::CF_KINEMATIC_OBJECT);
        btVector3 inertia(0, 0, 0);
        // Bullet treats mass 0 as static, so a positive floor keeps the body dynamic.
        const float m = std::max(mass_, 1e-7f);
        if (im.compound && im.compound->getNumChildShapes() > 0)
            im.compound->calculateLocalInertia(m, inertia);
        else
            inertia = btVector3(1, 1, 1) * (m * 0.1f); // no shape: a 0.5 m ball's worth
        b.setMassProps(m, inertia);
        // Bullet's plain setter refuses to leave this state, so a body that was kinematic has to
        // be forced out of it before it can sleep again.
        if (b.getActivationState() == DISABLE_DEACTIVATION) b.forceActivationState(ACTIVE_TAG);
        b.activate(true);
    }
    b.updateInertiaTensor();
    // Game-engine drag shrinks v by 1/(1 + drag·dt) per step; Bullet applies (1 - d)^dt.
    const float dt = std::max(1e-4f, Time::fixedDeltaTime());
    // Solves (1 - d)^dt = 1/(1 + k·dt) for d. With k = 1 and dt = 0.02, d is about 0.628, and
    // 0.372^0.02 gives 0.98, the same as 1/1.02. The result holds for the step length at the time
    // of the call.
    auto damping = [dt](float k) {
        return std::clamp(1.0f - std::pow(1.0f + std::max(0.0f, k) * dt, -1.0f / dt), 0.0f, 1.0f);
    };
    b.setDamping(damping(drag_), damping(angularDrag_));
    if (useGravity_) {
        b.setFlags(b.getFlags() & ~BT_DISABLE_WORLD_GRAVITY);
        b.setGravity(toBt(PhysicsWorld::get().gravity()));
    } else {
        // The flag keeps Bullet from putting the world's gravity back when the body is added
        // again.
        b.setFlags(b.getFlags() | BT_DISABLE_WORLD_GRAVITY);
        b.setGravity(btVector3(0, 0, 0));
    }
    const unsigned c = constraints_;
    // Bullet applies these factors along world axes, so a frozen axis does not turn with the body.
    b.setLinearFactor(
        btVector3(c & kFreezePositionX ? 0 : 1, c & kFreezePositionY ? 0 : 1, c & kFreezePositionZ ? 0 : 1));
    b.setAngularFactor(
        btVector3(c & kFreezeRotationX ? 0 : 1, c & kFreezeRotationY ? 0 : 1, c & kFreezeRotationZ ? 0 : 1));
    b.setSleepingThresholds(sleepLinear_, sleepAngular_);
}

void Rigidbody::syncFromTransform() {
    auto& im = *impl_;
    if (!im.body) return;
    Transform& t = transform();
    if (t.version() == im.lastVersion && !isKinematic_) return;
    const glm::quat q = t.rotation();
    const btTransform pose = toBt(t.position() + q * centerOfMass(), q);
    im.motion.pose = pose;
    if (t.version() != im.lastVersion) {
        // A kinematic body gets only the new motion state pose. Writing both transforms here would
        // hide the move from Bullet, and the derived velocity would be zero.
        if (!isKinematic_) {
            im.body->setWorldTransform(pose);
            im.body->setInterpolationWorldTransform(pose);
            im.body->activate(true);
        }
        PhysicsWorld::get().updateBounds(im.body.get());
        im.lastVersion = t.version();
    }
}

void Rigidbody::syncToTransform() {
    auto& im = *impl_;
    // Kinematic bodies are led by the Transform, and a sleeping body has not moved, so neither is
    // written back.
    if (!im.body || isKinematic_ || !im.body->isActive()) return;
    const btTransform& w = im.body->getWorldTransform();
    const glm::quat q = glm::normalize(toGlm(w.getRotation()));
    // Undoes the centre offset applied in rebuild: an origin at x = 9 with a turned offset of -1
    // gives the object back its x = 10.
    transform().setPositionAndRotation(toGlm(w.getOrigin()) - q * centerOfMass(), q);
    // Marks this write as our own; otherwise the next syncFromTransform would push it back and
    // wake the body.
    im.lastVersion = transform().version();
}

void Rigidbody::refreshLayer() {
    auto& im = *impl_;
    // The layer reaches the world through the link when the body is added, so a new layer means
    // adding it again.
    if (im.body && im.link.layer != gameObject()->layer()) rebuild();
}

void Rigidbody::clampSpin() {
    btRigidBody* b = impl_->body.get();
    if (!b) return;
    const btVector3 w = b->getAngularVelocity();
    const float len = w.length();
    // Scales the whole vector, so the spin axis is kept: a limit of 7 and a spin of 14 give a
    // factor of 0.5.
    if (len > maxAngularVelocity_ && len > 0) b->setAngularVelocity(w * (maxAngularVelocity_ / len));
}

// ---------------------------------------------------------------- settings

void Rigidbody::setMass(float kg) {
    // A NaN fails the comparison and so ends up at the floor too.
    mass_ = kg > 1e-7f ? kg : 1e-7f;
    applySettings();
}
void Rigidbody::setDrag(float d) {
    drag_ = std::max(0.0f, d);
    applySettings();
}
void Rigidbody::setAngularDrag(float d) {
    angularDrag_ = std::max(0.0f, d);
    applySettings();
}
void Rigidbody::setUseGravity(bool on) {
    useGravity_ = on;
    applySettings();
}
void Rigidbody::setIsKinematic(bool on) {
    if (isKinematic_ == on) return;
    isKinematic_ = on;
    if (impl_->body) rebuild(); // a kinematic body pairs differently: re-add it
}
void Rigidbody::setConstraints(unsigned flags) {
    constraints_ = flags;
    applySettings();
}
void Rigidbody::setSleepThreshold(float linear, float angular) {
    sleepLinear_ = std::max(0.0f, linear);
    sleepAngular_ = std::max(0.0f, angular);
    applySettings();
}

glm::vec3 Rigidbody::centerOfMass() const {
    return comSet_ ? com_ : impl_->autoCom;
}

// Called every physics step by car controllers: cheap when unchanged.
void Rigidbody::setCenterOfMass(glm::vec3 local) {
    // The comparison is exact, so even a tiny difference costs a full rebuild.
    if (comSet_ && local == com_) return;
    comSet_ = true;
    com_ = local;
    if (impl_->body) rebuild();
}
void Rigidbody::resetCenterOfMass() {
    if (!comSet_) return;
    comSet_ = false;
    if (impl_->body) rebuild();
}
glm::vec3 Rigidbody::worldCenterOfMass() const {
    if (impl_->body) return toGlm(impl_->body->getWorldTransform().getOrigin());
    return transform().transformPoint(centerOfMass());
}

bool Rigidbody::isSleeping() const {
    return impl_->body && !isKinematic_ && impl_->body->getActivationState() == ISLAND_SLEEPING;
}
void Rigidbody::wakeUp() {
    if (impl_->body) impl_->body->activate(true);
}

glm::vec3 Rigidbody::velocity() const {
    return impl_->body ? toGlm(impl_->body->getLinearVelocity()) : pendingVelocity_;
}
void Rigidbody::setVelocity(glm::vec3 v) {
    pendingVelocity_ = v;
    if (impl_->body) {
        impl_->body->setLinearVelocity(toBt(v));
        // Bullet does not move a sleeping body, so a new velocity would have no effect until
        // something woke it.
        impl_->body->activate(true);
    }
}
glm::vec3 Rigidbody::angularVelocity() const {
    return impl_->body ? toGlm(impl_->body->getAngularVelocity()) : pendingAngular_;
}
void Rigidbody::setAngularVelocity(glm::vec3 w) {
    pendingAngular_ = w;
    if (impl_->body) {
        impl_->body->setAngularVelocity(toBt(w));
        impl_->body->activate(true);
    }
}
glm::vec3 Rigidbody::getPointVelocity(glm::vec3 p) const {
    // Without a body the spin is left out, and every point gets the same velocity.
    if (!impl_->body) return pendingVelocity_;
    const btRigidBody& b = *impl_->body;
    // Despite its name, the Bullet call takes an offset from the centre of mass in world axes and
    // returns v + w × r. At rest but spinning at 2 about z, a point 3 along x moves at 6 along y.
    return toGlm(b.getVelocityInLocalPoint(toBt(p) - b.getWorldTransform().getOrigin()));
}

void Rigidbody::addForce(glm::vec3 f, ForceMode mode) {
    btRigidBody* b = impl_->body.get();
    if (!b || isKinematic_) return;
    b->activate(true);
    const btVector3 v = toBt(f);
    switch (mode) {
    case ForceMode::Force:
        b->applyCentralForce(v);
        break;
    case ForceMode::Acceleration:
        // Bullet divides by the mass again, so it is multiplied in here: an acceleration of 2 on
        // 1000 kg becomes a force of 2000. Forces wait for the step, whereas impulses change the
        // velocity at once.
        b->applyCentralForce(v * mass_);
        break;
    case ForceMode::Impulse:
        b->applyCentralImpulse(v);
        break;
    case ForceMode::VelocityChange:
        b->applyCentralImpulse(v * mass_);
        break;
    }
}
void Rigidbody::addRelativeForce(glm::vec3 f, ForceMode mode) {
    // Only the rotation is applied, so the object's scale does not change the strength.
    addForce(transform().rotation() * f, mode);
}

void Rigidbody::addTorque(glm::vec3 tq, ForceMode mode) {
    btRigidBody* b = impl_->body.get();
    if (!b || isKinematic_) return;
    b->activate(true);
    const btVector3 v = toBt(tq);
    switch (mode) {
    case ForceMode::Force:
        b->applyTorque(v);
        break;
    case ForceMode::Impulse:
        b->applyTorqueImpulse(v);
        break;
    // Mass-free modes act as if the inertia were the identity, as game engines do.
    case ForceMode::Acceleration:
        // Changes the velocity immediately by one fixed step's worth. Writing it directly bypasses
        // Bullet's own use of the angular factor, so the factor is multiplied in to respect frozen
        // axes.
        b->setAngularVelocity(b->getAngularVelocity() + v * b->getAngularFactor() * Time::fixedDeltaTime());
        break;
    case ForceMode::VelocityChange:
        b->setAngularVelocity(b->getAngularVelocity() + v * b->getAngularFactor());
        break;
    }
}
void Rigidbody::addRelativeTorque(glm::vec3 tq, ForceMode mode) {
    addTorque(transform().rotation() * tq, mode);
}

void Rigidbody::addForceAtPosition(glm::vec3 f, glm::vec3 p, ForceMode mode) {
    btRigidBody* b = impl_->body.get();
    if (!b || isKinematic_) return;
    b->activate(true);
    btVector3 v = toBt(f);
    // Cancels the mass for the linear part only; the turning still depends on the body's inertia.
    if (mode == ForceMode::Acceleration || mode == ForceMode::VelocityChange) v *= mass_;
    // Measured from the centre of mass, so a push straight through it causes no spin.
    const btVector3 rel = toBt(p) - b->getWorldTransform().getOrigin();
    if (mode == ForceMode::Force || mode == ForceMode::Acceleration)
        b->applyForce(v, rel);
    else
        b->applyImpulse(v, rel);
}

} // namespace eng
