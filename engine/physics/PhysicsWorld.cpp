/*
 * Owns the Bullet world and keeps it matched to the engine's bodies, colliders and wheels.
 * Registrations and changes mostly fill dirty lists, which resolveDirty works off before a step or
 * a query. physicsStep takes Transforms in, runs one Bullet step, writes poses out and then calls
 * the components' callbacks. Within the step, preTick records velocities, and postTick compares
 * the pairs now touching with those remembered from earlier steps and queues enter and exit
 * events. Bullet objects must not be added or removed while stepping_ is set, which is why
 * callbacks wait for deliverEvents.
 */
#include "engine/physics/PhysicsWorld.h"

#include "engine/physics/BodyLink.h"
#include "engine/physics/BulletMath.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Collision.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/WheelCollider.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Log.h"

#include "engine/scene/Check.h"
#include <algorithm>
#include <btBulletDynamicsCommon.h>
#include <chrono>
#include <map>

namespace eng {

using detail::BodyKind;
using detail::BodyLink;
using detail::linkOf;
using detail::toBt;
using detail::toGlm;

namespace {

// Points this close count as touching (Bullet keeps points up to its breaking distance).
constexpr float kTouchDistance = 0.01f;

// Surfaces combine by averaging, as game engines do by default.
btScalar averageFriction(const btCollisionObject* a, const btCollisionObject* b) {
    // Friction 0.6 against 0.2 gives 0.4, where Bullet's own rule, the product, would give 0.12.
    return (a->getFriction() + b->getFriction()) * 0.5f;
}
btScalar averageRestitution(const btCollisionObject* a, const btCollisionObject* b) {
    return (a->getRestitution() + b->getRestitution()) * 0.5f;
}

// An installed filter callback replaces Bullet's own group and mask test, so that test is repeated
// here before the engine's rules. An object without a link never pairs.
struct PairFilter final : btOverlapFilterCallback {
    const PhysicsWorld* world = nullptr;
    bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override {
        if (!(p0->m_collisionFilterGroup & p1->m_collisionFilterMask) ||
            !(p1->m_collisionFilterGroup & p0->m_collisionFilterMask))
            return false;
        const BodyLink* a = linkOf(static_cast<const btCollisionObject*>(p0->m_clientObject));
        const BodyLink* b = linkOf(static_cast<const btCollisionObject*>(p1->m_clientObject));
        return a && b && world->shouldPair(*a, *b);
    }
};

// Handles rather than pointers, because a Side waits in the queue and in the touching map while
// its components may be destroyed.
struct Side {
    Ref<Collider> collider;
    Ref<Rigidbody> rigidbody;
};

// Remembers what the exit event needs, since the manifold and its bodies' links are not consulted
// again when the pair separates.
struct Touch {
    bool trigger = false;
    Side a, b; // a has the lower link id
};

// forA is what side a's components receive and so describes b; forB is the reverse.
struct PhysicsEvent {
    enum Kind { CollisionEnter, CollisionExit, TriggerEnter, TriggerExit } kind;
    Side a, b;
    Collision forA, forB;
};

using PairKey = std::pair<std::uint32_t, std::uint32_t>;

// Velocity of the body at world point p before the step: linear part plus spin cross arm. A spin
// of (0, 2, 0) with an arm of (1, 0, 0) gives (0, 0, -2). Static objects and those that are not
// rigid bodies count as motionless.
glm::vec3 pointVelocity(const BodyLink& l, const btCollisionObject* o, const btVector3& p) {
    if (l.kind == BodyKind::Static || !btRigidBody::upcast(o)) return glm::vec3(0.0f);
    const btVector3 r = p - o->getWorldTransform().getOrigin();
    return toGlm(l.preLinear + l.preAngular.cross(r));
}

GameObject* objectOf(const Side& s) {
    if (Rigidbody* rb = s.rigidbody.get()) return rb->gameObject();
    if (Collider* c = s.collider.get()) return c->gameObject();
    return nullptr;
}

// The collider's own object, then the rigid body's object when the collider sits on a child.
template <class F> void forEachReceiver(const Side& s, F&& fn) {
    GameObject* objs[2] = {s.collider ? s.collider->gameObject() : nullptr,
                           s.rigidbody ? s.rigidbody->gameObject() : nullptr};
    // When collider and body sit on the same object, its components must hear of the event once,
    // not twice.
    if (objs[1] == objs[0]) objs[1] = nullptr;
    for (GameObject* go : objs) {
        if (!go || go->isDestroyPending()) continue;
        // Callbacks may add or destroy components: walk a snapshot of handles.
        std::vector<Ref<Component>> comps;
        for (auto& c : go->components())
            comps.emplace_back(c.get());
        // The handle is checked again just before the call, because an earlier callback in this
        // loop may have destroyed the component.
        for (auto& ref : comps)
            if (Component* c = ref.get(); c && !c->isDestroyPending()) fn(*c);
    }
}

// Bullet's default pools hold 4096 contact manifolds and pair algorithms (4 MB, all
// touched at start); a town uses a few dozen. Past the pool Bullet allocates as needed.
btDefaultCollisionConstructionInfo poolSizes() {
    btDefaultCollisionConstructionInfo info;
    info.m_defaultMaxPersistentManifoldPoolSize = 512;
    info.m_defaultMaxCollisionAlgorithmPoolSize = 512;
    return info;
}

// Colliders are synced only when their transform or layer changed.
void watchedTransformChanged(Transform& t) {
    // Looks at the colliders on this object itself; colliderMoved then drops those already queued
    // or without a Bullet object of their own.
    for (const auto& c : t.gameObject()->components())
        if (auto* col = c->as<Collider>()) PhysicsWorld::get().colliderMoved(col);
}

// The wheel actions only queue their bodies; the queue is solved at once when the actions
// are done, just before Bullet looks at who may sleep. That holds only while every
// action is a wheel action: with any other among them each is solved in its turn.
struct StepWorld final : btDiscreteDynamicsWorld {
    using btDiscreteDynamicsWorld::btDiscreteDynamicsWorld;
    int wheelActions = 0;
    std::vector<Rigidbody*> due;
    bool queueWheels() const { return m_actions.size() == wheelActions; }
    // Counts by the change in the list's size, so removing an action that is not in the list
    // leaves wheelActions correct. queueWheels relies on both numbers matching.
    void addWheels(btActionInterface* a) {
        const int before = m_actions.size();
        addAction(a);
        wheelActions += m_actions.size() - before;
    }
    void removeWheels(btActionInterface* a) {
        const int before = m_actions.size();
        removeAction(a);
        wheelActions -= before - m_actions.size();
    }
    // Bullet calls this right after running the actions, so due then holds the bodies queued in
    // this step. Solving before the base call lets the sleep decision see the velocities the
    // wheels produced.
    void updateActivationState(btScalar dt) override {
        if (!due.empty()) {
            WheelCollider::solveWheels(due.data(), due.size(), static_cast<float>(dt));
            due.clear();
        }
        btDiscreteDynamicsWorld::updateActivationState(dt);
    }
};

} // namespace

// Members are built in declaration order: the configuration, dispatcher, broadphase and solver
// must stand above world, which keeps pointers to them, and they are destroyed after it.
struct PhysicsWorld::Impl {
    btDefaultCollisionConfiguration config{poolSizes()};
    btCollisionDispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    StepWorld world{&dispatcher, &broadphase, &solver, &config};
    PairFilter filter;
    // Pairs whose enter event has been queued. An entry is added with the enter and erased with
    // the exit, so a lasting contact raises no further events.
    std::map<PairKey, Touch> touching;
    std::vector<PhysicsEvent> queue;
    std::vector<PhysicsEvent> delivered; // the last delivery's buffer, kept for its capacity
    // This step's touching manifolds by pair, sorted; reused so a step allocates nothing.
    struct Touching {
        PairKey key;
        int order; // the dispatcher's
        const btPersistentManifold* manifold;
    };
    std::vector<Touching> now;
    std::vector<PairKey> nowKeys;
    std::vector<const btPersistentManifold*> manifolds;
};

PhysicsWorld& PhysicsWorld::get() {
    // Never freed: components destroyed at exit still unregister from it.
    static PhysicsWorld* w = new PhysicsWorld();
    return *w;
}

// The two combine callbacks are Bullet globals and hold for the whole process, not for one world.
// No Bullet world is made here; ensureWorld does that on first need.
PhysicsWorld::PhysicsWorld() {
    gCalculateCombinedFrictionCallback = averageFriction;
    gCalculateCombinedRestitutionCallback = averageRestitution;
    Transform::setWatchHook(&watchedTransformChanged);
    resetSettings();
}

PhysicsWorld::~PhysicsWorld() = default;

// Does nothing when a world exists. Gravity and the layer matrix live outside Impl, so a new world
// takes over the current settings instead of the defaults.
void PhysicsWorld::ensureWorld() {
    if (impl_) return;
    impl_ = std::make_unique<Impl>();
    ++layoutVersion_;
    ++generation_;
    impl_->filter.world = this;
    auto& w = impl_->world;
    w.getPairCache()->setOverlapFilterCallback(&impl_->filter);
    w.setGravity(toBt(gravity_));
    // Static objects are moved by hand (updateBounds), so skip them each step.
    w.setForceUpdateAllAabbs(false);
    w.setInternalTickCallback(&PhysicsWorld::preTick, this, true);
    w.setInternalTickCallback(&PhysicsWorld::postTick, this, false);
    // Link ids start over with the world: postTick sorts contacts by id, so equal ids in a replay
    // give the same order of events.
    nextLinkId_ = 1;
    steps_ = 0;
    stepSeconds_ = 0;
}

btDiscreteDynamicsWorld& PhysicsWorld::bullet() {
    ensureWorld();
    return impl_->world;
}

// A fresh Bullet world for every population: the broadphase tree and pair order then
// depend only on what the scene adds, so a replay gives the same numbers.
void PhysicsWorld::registered() {
    // Only the step from 0 to 1 replaces the world. Anything created in Bullet before this call
    // would be lost with the old one, so callers register first and create afterwards.
    if (registeredCount_++ == 0) {
        impl_.reset();
        ensureWorld();
        Runtime::get().addSystem(this, 0);
    }
}

void PhysicsWorld::unregistered() {
    ENG_FAIL_COND_MSG(registeredCount_ <= 0, "PhysicsWorld: more physics components left than registered");
    // The world stays when the count reaches 0; the next first registration replaces it.
    --registeredCount_;
}

void PhysicsWorld::resetSettings() {
    gravity_ = glm::vec3(0.0f, -9.81f, 0.0f);
    if (impl_) impl_->world.setGravity(toBt(gravity_));
    for (auto& row : layerMatrix_)
        row = ~0u;
    // Masks are handed to Bullet when an object is added, so existing objects must be attached
    // again before the new matrix takes effect.
    filtersDirty_ = true;
}

void PhysicsWorld::setGravity(glm::vec3 g) {
    gravity_ = g;
    if (impl_) impl_->world.setGravity(toBt(g));
}

void PhysicsWorld::ignoreLayerCollision(int a, int b, bool ignore) {
    if (a < 0 || a > 31 || b < 0 || b > 31) {
        logError("ignoreLayerCollision: layers must be 0..31, got ", a, " and ", b);
        return;
    }
    // Both rows change together to keep the matrix symmetric. Ignoring layers 3 and 5 clears bit 5
    // (value 32) in row 3 and bit 3 (value 8) in row 5.
    const std::uint32_t ba = 1u << a, bb = 1u << b;
    if (ignore) {
        layerMatrix_[a] &= ~bb;
        layerMatrix_[b] &= ~ba;
    } else {
        layerMatrix_[a] |= bb;
        layerMatrix_[b] |= ba;
    }
    filtersDirty_ = true;
}

bool PhysicsWorld::getIgnoreLayerCollision(int a, int b) const {
    if (a < 0 || a > 31 || b < 0 || b > 31) return false;
    return !(layerMatrix_[a] & (1u << b));
}

std::uint32_t PhysicsWorld::collisionMask(int layer) const {
    // An empty mask for a layer out of range means that it collides with nothing.
    return layer >= 0 && layer < 32 ? layerMatrix_[layer] : 0u;
}

// Two empty handles would compare equal, hence the check that a has a body at all. A trigger pair
// needs one side that is not static, so a kinematic body entering a static trigger is reported; a
// solid pair needs a dynamic side, so kinematic against static is not.
bool PhysicsWorld::shouldPair(const BodyLink& a, const BodyLink& b) const {
    if (a.rigidbody && a.rigidbody == b.rigidbody) return false; // parts of one body
    if (a.trigger && b.trigger) return false;
    if (a.trigger || b.trigger) return a.kind != BodyKind::Static || b.kind != BodyKind::Static;
    return a.kind == BodyKind::Dynamic || b.kind == BodyKind::Dynamic;
}

// ---------------------------------------------------------------- registration

void PhysicsWorld::addObject(btCollisionObject* o, BodyLink& link) {
    // Bullet walks its object and pair arrays during the step, so the lists must not change until
    // it has returned.
    ENG_FAIL_COND_MSG(stepping_, "PhysicsWorld: a body was added inside the step (from a contact "
                                 "callback?); add it from an update instead");
    ENG_FAIL_COND_MSG(link.layer < 0 || link.layer > 31, "PhysicsWorld: a body's layer must be 0..31");
    ensureWorld();
    const int group = static_cast<int>(1u << link.layer);
    const int mask = static_cast<int>(collisionMask(link.layer));
    ++layoutVersion_;
    // Rigid bodies need Bullet's own call for them: it also gives them the world's gravity and
    // enters the non-static ones in the list that preTick walks.
    if (btRigidBody* rb = btRigidBody::upcast(o))
        impl_->world.addRigidBody(rb, group, mask);
    else
        impl_->world.addCollisionObject(o, group, mask);
}

void PhysicsWorld::removeObject(btCollisionObject* o, BodyLink& link) {
    ENG_FAIL_COND_MSG(stepping_, "PhysicsWorld: a body was removed inside the step (from a contact "
                                 "callback?); destroy it from an update instead");
    // No broadphase handle means the object is not in the world, so removing it twice is harmless.
    if (!impl_ || !o->getBroadphaseHandle()) return;
    ++layoutVersion_;
    if (btRigidBody* rb = btRigidBody::upcast(o))
        impl_->world.removeRigidBody(rb);
    else
        impl_->world.removeCollisionObject(o);
    // A removed object ends its contacts silently; nothing is told about a vanished partner.
    const std::uint32_t id = link.id;
    // The id may stand on either side of the key. With the entry gone postTick queues no exit, and
    // a later contact under the same id counts as a new enter.
    std::erase_if(impl_->touching,
                  [id](const auto& kv) { return kv.first.first == id || kv.first.second == id; });
}

void PhysicsWorld::addRigidbody(Rigidbody* rb) {
    if (std::find(rigidbodies_.begin(), rigidbodies_.end(), rb) != rigidbodies_.end()) return;
    // Must come before create(): the first registration throws the old Bullet world away.
    registered();
    rigidbodies_.push_back(rb);
    // The loops below requeue just the colliders and wheels registered here, since the search of
    // the children can also return ones that are not.
    rb->create();
    // Colliders and wheels below may have been static or on another body until now.
    for (Collider* c : rb->gameObject()->getComponentsInChildren<Collider>(true))
        if (std::find(colliders_.begin(), colliders_.end(), c) != colliders_.end()) colliderChanged(c);
    for (WheelCollider* w : rb->gameObject()->getComponentsInChildren<WheelCollider>(true))
        if (std::find(wheels_.begin(), wheels_.end(), w) != wheels_.end() &&
            std::find(dirtyWheels_.begin(), dirtyWheels_.end(), w) == dirtyWheels_.end())
            dirtyWheels_.push_back(w);
}

void PhysicsWorld::removeRigidbody(Rigidbody* rb) {
    auto it = std::find(rigidbodies_.begin(), rigidbodies_.end(), rb);
    if (it == rigidbodies_.end()) return;
    // Leaves the list before anything else, then its colliders and wheels are detached and queued
    // to find a new owner, and only then is the Bullet body destroyed.
    rigidbodies_.erase(it);
    // Detach the compound's colliders now: they must not point into a body being freed.
    for (Collider* c : colliders_)
        if (c->attachedRigidbody() == rb) {
            c->detach();
            colliderChanged(c);
        }
    // Walks a copy, so detachWheel may change the body's own list during the loop.
    for (WheelCollider* w : std::vector<WheelCollider*>(rb->wheels())) {
        rb->detachWheel(w);
        w->setAttached(nullptr);
        if (std::find(dirtyWheels_.begin(), dirtyWheels_.end(), w) == dirtyWheels_.end())
            dirtyWheels_.push_back(w);
    }
    rb->destroyBody();
    // Otherwise the next resolveDirty would rebuild a body that has left the world.
    std::erase(dirtyBodies_, rb);
    unregistered();
}

void PhysicsWorld::rigidbodyChanged(Rigidbody* rb) {
    // Queued once however many changes arrive; the rebuild itself waits for resolveDirty, so a
    // burst of changes costs one.
    if (std::find(dirtyBodies_.begin(), dirtyBodies_.end(), rb) == dirtyBodies_.end())
        dirtyBodies_.push_back(rb);
}

void PhysicsWorld::addCollider(Collider* c) {
    if (std::find(colliders_.begin(), colliders_.end(), c) != colliders_.end()) return;
    registered();
    colliders_.push_back(c);
    // The number only grows and fixes the collider's place in syncIn, whatever order the
    // Transforms are moved in.
    c->setSyncOrder(nextSyncOrder_++);
    colliderChanged(c);
}

void PhysicsWorld::removeCollider(Collider* c) {
    auto it = std::find(colliders_.begin(), colliders_.end(), c);
    if (it == colliders_.end()) return;
    colliders_.erase(it);
    std::erase(dirtyColliders_, c);
    // The flag means the collider is in movedColliders_ or, during syncIn, in syncing_. Both are
    // cleaned so that no pointer to it is left behind.
    if (c->syncQueued()) {
        std::erase(movedColliders_, c);
        std::erase(syncing_, c);
        c->setSyncQueued(false);
    }
    c->detach();
    unregistered();
}

void PhysicsWorld::colliderChanged(Collider* c) {
    if (std::find(dirtyColliders_.begin(), dirtyColliders_.end(), c) == dirtyColliders_.end())
        dirtyColliders_.push_back(c);
}

void PhysicsWorld::colliderMoved(Collider* c) {
    // Without an object of its own it moves with its body (or is built where it is).
    if (c->syncQueued() || !c->object()) return;
    // The flag replaces a search of the list: a collider moved ten times between steps is queued
    // once, until syncIn clears it.
    c->setSyncQueued(true);
    movedColliders_.push_back(c);
}

void PhysicsWorld::updateBounds(btCollisionObject* o) {
    ensureWorld();
    // The world does not refresh the bounds of resting objects by itself, so whoever moves one by
    // hand must call this; the raised version marks that bounds have changed.
    ++boundsVersion_;
    if (impl_->world.getBroadphase()) impl_->world.updateSingleAabb(o);
}

void PhysicsWorld::addWheelAction(btActionInterface* a) {
    ensureWorld();
    // Goes through addWheels rather than addAction, or the count would fall behind and wheel
    // solving would drop out of the shared queue.
    impl_->world.addWheels(a);
}

void PhysicsWorld::removeWheelAction(btActionInterface* a) {
    ensureWorld();
    impl_->world.removeWheels(a);
}

// Queued bodies are solved together in updateActivationState with the time step passed there;
// otherwise this body is solved at once with dt. It uses impl_ directly, so the world must already
// exist.
void PhysicsWorld::wheelsDue(Rigidbody& rb, float dt) {
    StepWorld& w = impl_->world;
    if (w.queueWheels())
        w.due.push_back(&rb);
    else
        WheelCollider::solveWheels(rb, w, dt);
}

void PhysicsWorld::addWheel(WheelCollider* w) {
    if (std::find(wheels_.begin(), wheels_.end(), w) != wheels_.end()) return;
    registered();
    wheels_.push_back(w);
    // Only queued here: resolveDirty finds the body, which may be registered after the wheel.
    dirtyWheels_.push_back(w);
}

void PhysicsWorld::removeWheel(WheelCollider* w) {
    auto it = std::find(wheels_.begin(), wheels_.end(), w);
    if (it == wheels_.end()) return;
    wheels_.erase(it);
    std::erase(dirtyWheels_, w);
    // The body must forget the wheel before the wheel forgets the body, since attachedRigidbody()
    // is the way to find it.
    if (Rigidbody* rb = w->attachedRigidbody()) rb->detachWheel(w);
    w->setAttached(nullptr);
    unregistered();
}

// The nearest Rigidbody at or above an object that is live in this world.
static Rigidbody* owningBody(GameObject* go) {
    // The search ends at the first Rigidbody even if it is not in the world. Its colliders then
    // have no body, rather than joining one further up.
    for (Transform* t = &go->transform(); t; t = t->parent())
        if (Rigidbody* rb = t->gameObject()->getComponent<Rigidbody>()) return rb->inWorld() ? rb : nullptr;
    return nullptr;
}

// The order matters: filter changes mark colliders and bodies, then colliders and wheels find
// their owners, and bodies are rebuilt last, when what hangs on them is settled.
void PhysicsWorld::resolveDirty() {
    if (filtersDirty_) {
        filtersDirty_ = false;
        for (Collider* c : colliders_)
            colliderChanged(c);
        for (Rigidbody* rb : rigidbodies_)
            rigidbodyChanged(rb);
    }
    // Attaching may queue more colliders, so this repeats until the list stays empty. Each batch
    // is moved out first, because growing the list during the walk would invalidate the loop.
    while (!dirtyColliders_.empty()) {
        auto dirty = std::move(dirtyColliders_);
        dirtyColliders_.clear();
        for (Collider* c : dirty) {
            // Detached first, so that no object or compound still uses the old shape when
            // buildShape replaces it.
            c->detach();
            c->buildShape();
            c->attachTo(owningBody(c->gameObject()));
        }
    }
    if (!dirtyWheels_.empty()) {
        auto dirty = std::move(dirtyWheels_);
        dirtyWheels_.clear();
        for (WheelCollider* w : dirty) {
            Rigidbody* rb = owningBody(w->gameObject());
            // A wheel whose owner is unchanged keeps its attachment, so requeuing it costs no more
            // than the search.
            if (rb == w->attachedRigidbody()) continue;
            if (Rigidbody* old = w->attachedRigidbody()) old->detachWheel(w);
            w->setAttached(rb);
            if (rb) rb->attachWheel(w);
        }
    }
    auto bodies = std::move(dirtyBodies_);
    dirtyBodies_.clear();
    for (Rigidbody* rb : bodies)
        rb->rebuild();
}

// Brings shapes, owners and bodies up to date for a query. Moved colliders waiting in
// movedColliders_ are left for syncIn.
void PhysicsWorld::flush() {
    ensureWorld();
    ENG_FAIL_COND_MSG(stepping_,
                      "PhysicsWorld: physics queries run between steps, not inside Bullet callbacks");
    resolveDirty();
}

// Layers are refreshed before the first resolveDirty, so objects whose layer changed are attached
// again with the right mask before any pose is read. Bodies take their Transforms before the
// standalone colliders do.
void PhysicsWorld::syncIn() {
    for (Rigidbody* rb : rigidbodies_)
        rb->refreshLayer();
    // In registration order, as a walk over every collider would visit them: the order
    // objects reach the broadphase shapes its tree and so the step's results.
    auto& moved = syncing_;
    moved.swap(movedColliders_); // what moves while syncing waits for the next step
    std::sort(moved.begin(), moved.end(),
              [](const Collider* a, const Collider* b) { return a->syncOrder() < b->syncOrder(); });
    for (Collider* c : moved)
        c->refreshLayer();
    resolveDirty();
    for (Rigidbody* rb : rigidbodies_)
        rb->syncFromTransform();
    for (Collider* c : moved) {
        // Cleared before the sync, so a move noticed during it is queued for the next step instead
        // of being lost.
        c->setSyncQueued(false);
        c->syncOwnObject();
    }
    moved.clear();
    resolveDirty(); // rescaled standalone shapes
}

void PhysicsWorld::syncOut() {
    for (Rigidbody* rb : rigidbodies_)
        rb->syncToTransform();
}

// Drops undelivered events and remembered pairs, so contacts of the leaving scene raise neither
// callbacks nor exits later.
void PhysicsWorld::sceneUnloading(Scene&) {
    if (impl_) {
        impl_->queue.clear();
        impl_->touching.clear();
    }
}

// ---------------------------------------------------------------- the step

void PhysicsWorld::physicsStep(float dt) {
    if (dt <= 0) return;
    const auto started = std::chrono::steady_clock::now();
    ensureWorld();
    syncIn();
    // Makes addObject, removeObject and flush refuse work until Bullet has returned.
    stepping_ = true;
    // Variable-step mode with the fixed step as the step: exactly one Bullet step.
    impl_->world.stepSimulation(dt, 0, dt);
    stepping_ = false;
    ++steps_;
    // Written out before the events are delivered, so callbacks find the Transforms as the step
    // left them. The time measured below includes those callbacks.
    syncOut();
    deliverEvents();
    stepSeconds_ += std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
}

void PhysicsWorld::preTick(btDynamicsWorld* w, float) {
    auto* self = static_cast<PhysicsWorld*>(w->getWorldUserInfo());
    ++self->boundsVersion_; // Bullet moves the bounds of what is awake next
    auto& bodies = self->impl_->world.getNonStaticRigidBodies();
    for (int i = 0; i < bodies.size(); ++i) {
        btRigidBody* b = bodies[i];
        BodyLink* l = linkOf(b);
        if (!l) continue;
        // Spin is clamped before the velocities are recorded, so the stored values are those the
        // step starts with. postTick needs them because by then the solver has already changed the
        // velocities.
        if (Rigidbody* rb = l->rigidbody.get()) rb->clampSpin();
        l->preLinear = b->getLinearVelocity();
        l->preAngular = b->getAngularVelocity();
    }
}

// Contacts appear and vanish inside the step, so they are read here; the callbacks
// themselves wait in a queue until Bullet has finished.
void PhysicsWorld::postTick(btDynamicsWorld* w, float) {
    // Works in three passes: collect the touching manifolds sorted by pair, queue an enter for
    // each pair not yet in touching, then queue an exit for each remembered pair that is no longer
    // there.
    auto* self = static_cast<PhysicsWorld*>(w->getWorldUserInfo());
    Impl& im = *self->impl_;
    auto& now = im.now;
    now.clear();
    const int n = im.dispatcher.getNumManifolds();
    for (int i = 0; i < n; ++i) {
        const btPersistentManifold* m = im.dispatcher.getManifoldByIndexInternal(i);
        bool touching = false;
        // One close point is enough. A point 0.005 m apart counts and one 0.02 m apart does not,
        // although Bullet may keep its manifold alive.
        for (int k = 0; k < m->getNumContacts() && !touching; ++k)
            touching = m->getContactPoint(k).getDistance() <= kTouchDistance;
        if (!touching) continue;
        const BodyLink* a = linkOf(m->getBody0());
        const BodyLink* b = linkOf(m->getBody1());
        if (!a || !b) continue;
        const bool trigger = a->trigger || b->trigger;
        if (!trigger && (a->character || b->character)) continue; // controllers report through move()
        // Either body may come first in a manifold; ids 7 and 3 give the key {3, 7} both ways.
        now.push_back({PairKey{std::min(a->id, b->id), std::max(a->id, b->id)}, i, m});
    }
    // A pair's manifolds keep the dispatcher's order (std::sort, unlike a stable sort, needs no buffer).
    std::sort(now.begin(), now.end(), [](const Impl::Touching& x, const Impl::Touching& y) {
        return x.key != y.key ? x.key < y.key : x.order < y.order;
    });
    auto& nowKeys = im.nowKeys;
    nowKeys.clear();
    // Equal keys are neighbours after the sort, so comparing with the last one removes duplicates
    // and leaves nowKeys sorted for the binary search below.
    for (const auto& e : now)
        if (nowKeys.empty() || nowKeys.back() != e.key) nowKeys.push_back(e.key);

    // Takes one run of equal keys per turn: keys {1,2}, {1,2}, {1,5} make the groups 0 to 2 and 2
    // to 3.
    for (size_t begin = 0; begin < now.size();) {
        size_t end = begin;
        while (end < now.size() && now[end].key == now[begin].key)
            ++end;
        const PairKey key = now[begin].key;
        auto& manifolds = im.manifolds;
        manifolds.clear();
        for (size_t k = begin; k < end; ++k)
            manifolds.push_back(now[k].manifold);
        // Must move on before the continue below, or a pair that is already touching would repeat
        // this loop forever.
        begin = end;
        if (im.touching.count(key)) continue;
        const btPersistentManifold* first = manifolds.front();
        const BodyLink* la = linkOf(first->getBody0());
        const BodyLink* lb = linkOf(first->getBody1());
        const btCollisionObject* oa = first->getBody0();
        const btCollisionObject* ob = first->getBody1();
        // Puts the lower id on side a, matching the key, whatever order Bullet chose.
        if (la->id > lb->id) {
            std::swap(la, lb);
            std::swap(oa, ob);
        }
        Touch t;
        t.trigger = la->trigger || lb->trigger;
        PhysicsEvent e;
        // Build each side's view of the contact: its collider, normals toward it.
        auto view = [&](const BodyLink* mine, const BodyLink* other, Collision& out, Side& selfSide) {
            bool haveVelocity = false;
            for (const btPersistentManifold* m : manifolds) {
                // Decided for each manifold, since two manifolds of one pair may list the bodies
                // in opposite order.
                const bool selfIs0 = linkOf(m->getBody0()) == mine;
                const btCollisionObject* so = selfIs0 ? m->getBody0() : m->getBody1();
                const btCollisionObject* oo = selfIs0 ? m->getBody1() : m->getBody0();
                for (int k = 0; k < m->getNumContacts(); ++k) {
                    const btManifoldPoint& p = m->getContactPoint(k);
                    if (p.getDistance() > kTouchDistance) continue;
                    ContactPoint cp;
                    const btVector3 mid = (p.getPositionWorldOnA() + p.getPositionWorldOnB()) * 0.5f;
                    cp.point = toGlm(mid);
                    // Bullet's normal points from its second body toward its first, so it is used
                    // as it is when the receiver is the first and negated when it is the second.
                    cp.normal = toGlm(selfIs0 ? p.m_normalWorldOnB : -p.m_normalWorldOnB);
                    cp.separation = p.getDistance();
                    cp.thisCollider = mine->colliderAt(selfIs0 ? p.m_index0 : p.m_index1);
                    cp.otherCollider = other->colliderAt(selfIs0 ? p.m_index1 : p.m_index0);
                    if (!haveVelocity) {
                        // A ball falling at 5 m/s onto static ground receives (0, 5, 0), and the
                        // ground receives (0, -5, 0). Only the first touching point sets this and
                        // the event's two colliders.
                        out.relativeVelocity = pointVelocity(*other, oo, mid) - pointVelocity(*mine, so, mid);
                        haveVelocity = true;
                        selfSide.collider = cp.thisCollider;
                        out.collider = cp.otherCollider;
                    }
                    out.contacts.push_back(std::move(cp));
                }
            }
            selfSide.rigidbody = mine->rigidbody;
            out.rigidbody = other->rigidbody;
            // If the contact's part index named no collider, ask again without one, so that the
            // event can still name its partner.
            if (!selfSide.collider) selfSide.collider = mine->colliderAt(-1);
            if (!out.collider) out.collider = other->colliderAt(-1);
        };
        view(la, lb, e.forA, t.a);
        view(lb, la, e.forB, t.b);
        e.forA.gameObject = objectOf(Side{e.forA.collider, e.forA.rigidbody});
        e.forB.gameObject = objectOf(Side{e.forB.collider, e.forB.rigidbody});
        e.kind = t.trigger ? PhysicsEvent::TriggerEnter : PhysicsEvent::CollisionEnter;
        e.a = t.a;
        e.b = t.b;
        // The key is also in nowKeys, so the exit pass below leaves this new entry alone.
        im.touching.emplace(key, t);
        im.queue.push_back(std::move(e));
    }
    // With nowKeys {1,2} and {1,2}, {1,5} remembered, {1,5} gets the exit. Its event names the
    // partners but has no contacts and a zero velocity.
    for (auto it = im.touching.begin(); it != im.touching.end();) {
        if (std::binary_search(nowKeys.begin(), nowKeys.end(), it->first)) {
            ++it;
            continue;
        }
        PhysicsEvent e;
        e.kind = it->second.trigger ? PhysicsEvent::TriggerExit : PhysicsEvent::CollisionExit;
        e.a = it->second.a;
        e.b = it->second.b;
        e.forA.collider = e.b.collider;
        e.forA.rigidbody = e.b.rigidbody;
        e.forA.gameObject = objectOf(e.b);
        e.forB.collider = e.a.collider;
        e.forB.rigidbody = e.a.rigidbody;
        e.forB.gameObject = objectOf(e.a);
        im.queue.push_back(std::move(e));
        // erase returns the next entry; the erased iterator could not be advanced.
        it = im.touching.erase(it);
    }
}

void PhysicsWorld::deliverEvents() {
    if (impl_->queue.empty()) return;
    // A local queue: callbacks may add or remove bodies, even make the world afresh. The
    // swap leaves the last delivery's buffer to be filled, so steady steps allocate nothing.
    std::vector<PhysicsEvent> queue = std::move(impl_->delivered);
    queue.clear();
    std::swap(queue, impl_->queue);
    // Events run in queue order, within a step the enters sorted by id pair and then the exits,
    // and side a hears of each before side b.
    for (PhysicsEvent& e : queue) {
        switch (e.kind) {
        case PhysicsEvent::CollisionEnter:
            forEachReceiver(e.a, [&](Component& c) { c.onCollisionEnter(e.forA); });
            forEachReceiver(e.b, [&](Component& c) { c.onCollisionEnter(e.forB); });
            break;
        case PhysicsEvent::CollisionExit:
            forEachReceiver(e.a, [&](Component& c) { c.onCollisionExit(e.forA); });
            forEachReceiver(e.b, [&](Component& c) { c.onCollisionExit(e.forB); });
            break;
        case PhysicsEvent::TriggerEnter:
            forEachReceiver(e.a, [&](Component& c) {
                // The partner may have been destroyed by an earlier callback; the call needs a
                // live collider, so it is then left out.
                if (Collider* o = e.b.collider.get()) c.onTriggerEnter(*o);
            });
            forEachReceiver(e.b, [&](Component& c) {
                if (Collider* o = e.a.collider.get()) c.onTriggerEnter(*o);
            });
            break;
        case PhysicsEvent::TriggerExit:
            forEachReceiver(e.a, [&](Component& c) {
                if (Collider* o = e.b.collider.get()) c.onTriggerExit(*o);
            });
            forEachReceiver(e.b, [&](Component& c) {
                if (Collider* o = e.a.collider.get()) c.onTriggerExit(*o);
            });
            break;
        }
    }
    // Clearing drops the handles but keeps the capacity for the next delivery. impl_ is read again
    // because a callback may have replaced the world.
    queue.clear();
    if (impl_) impl_->delivered = std::move(queue);
}

void PhysicsWorld::refreshFilters() {
    // Makes the next resolveDirty attach the registered colliders again and rebuild the bodies
    // with current masks.
    filtersDirty_ = true;
}

} // namespace eng
