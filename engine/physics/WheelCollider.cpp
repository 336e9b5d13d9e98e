#include "engine/physics/WheelCollider.h"

#include "engine/physics/BodyLink.h"
#include "engine/physics/BulletMath.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Queries.h"
#include "engine/physics/Rigidbody.h"
#include "engine/scene/GameObject.h"

#include <btBulletDynamicsCommon.h>
#include <cmath>
#include <vector>

namespace eng {

using detail::toBt;
using detail::toGlm;

namespace {

constexpr float kTwoPi = 6.28318530718f;
// Sequential passes over the wheels of one car; the friction impulses converge so
// the wheels do not fight each other at rest.
constexpr int kSolverIterations = 8;

struct Contact {
    WheelCollider* wheel;
    btVector3 point; // where the tyre forces act
    btVector3 fwd, side;
    btRigidBody* ground;   // dynamic ground body, else null
    float kFwd, kSide;     // impulse denominators of the car at the point
    float maxFwd, maxSide; // impulse bounds from the friction curves
    float accFwd = 0, accSide = 0, accBrake = 0;
    float brakeBudget;
    float gFwd, gSide; // velocity gravity will add along each direction this step
    // The car's response to a unit impulse along fwd and side at the point.
    btVector3 rel, linFwd, angFwd, linSide, angSide;
    // The wheel's inertia, radius, spin (kept here while the passes run) and the tread's
    // impulse denominator.
    float I, r, omega, kTread;
};

btVector3 groundVelocity(const btRigidBody* g, const btVector3& p) {
    return g ? g->getVelocityInLocalPoint(p - g->getWorldTransform().getOrigin()) : btVector3(0, 0, 0);
}

void push(btRigidBody& car, btRigidBody* ground, const btVector3& impulse, const btVector3& p) {
    car.applyImpulse(impulse, p - car.getWorldTransform().getOrigin());
    if (ground) ground->applyImpulse(-impulse, p - ground->getWorldTransform().getOrigin());
}

// A point of a wheel's own frame in the world. Through the parent's matrix (the car's,
// kept for all four wheels) rather than the wheel's own, which every move of the car
// makes stale.
glm::vec3 mountInWorld(const Transform& t, glm::vec3 local) {
    const glm::vec3 p = t.localPosition() + t.localRotation() * (t.localScale() * local);
    const Transform* parent = t.parent();
    return parent ? glm::vec3(parent->localToWorldMatrix() * glm::vec4(p, 1.0f)) : p;
}

// The velocity change of `car` from a unit impulse along dir at rel, as applyImpulse makes it.
void response(const btRigidBody& car, const btVector3& rel, const btVector3& dir, btVector3& lin,
              btVector3& ang) {
    const btVector3 d = dir * car.getLinearFactor();
    lin = d * car.getInvMass();
    ang = car.getInvInertiaTensorWorld() * rel.cross(d) * car.getAngularFactor();
}

} // namespace

WheelCollider::~WheelCollider() {
    if (registered_) PhysicsWorld::get().removeWheel(this);
}
void WheelCollider::onEnable() {
    registered_ = true;
    PhysicsWorld::get().addWheel(this);
}
void WheelCollider::onDisable() {
    registered_ = false;
    PhysicsWorld::get().removeWheel(this);
    grounded_ = false;
}

void WheelCollider::setRadius(float r) {
    radius_ = std::max(1e-3f, r);
}
void WheelCollider::setMass(float kg) {
    mass_ = std::max(1e-3f, kg);
}
void WheelCollider::setSuspensionDistance(float d) {
    suspensionDistance_ = std::max(0.0f, d);
}
void WheelCollider::setSuspensionSpring(const JointSpring& s) {
    spring_ = s;
    spring_.spring = std::max(0.0f, s.spring);
    spring_.damper = std::max(0.0f, s.damper);
    spring_.targetPosition = std::clamp(s.targetPosition, 0.0f, 1.0f);
}
void WheelCollider::setMotorTorque(float t) {
    motorTorque_ = std::isfinite(t) ? t : 0.0f;
}
void WheelCollider::setBrakeTorque(float t) {
    brakeTorque_ = std::isfinite(t) ? std::max(0.0f, t) : 0.0f;
}
void WheelCollider::setSteerAngle(float d) {
    steerAngle_ = std::isfinite(d) ? d : 0.0f;
}

float WheelCollider::rpm() const {
    return omega_ * 60.0f / kTwoPi;
}
void WheelCollider::setRpm(float rpm) {
    omega_ = std::isfinite(rpm) ? rpm * kTwoPi / 60.0f : 0.0f;
}

bool WheelCollider::getGroundHit(WheelHit& hit) const {
    if (!grounded_) return false;
    hit = hit_;
    return true;
}

void WheelCollider::getWorldPose(glm::vec3& pos, glm::quat& rot) const {
    const Transform* base = attached_ ? &attached_->transform() : &transform();
    glm::vec3 mount = localMount_;
    if (!attached_) mount = glm::vec3(0.0f);
    const glm::vec3 local = mount - glm::vec3(0, 1, 0) * (suspensionDistance_ - compression_);
    pos = base->position() + base->rotation() * local;
    rot = base->rotation() * glm::angleAxis(glm::radians(steerAngle_), glm::vec3(0, 1, 0)) *
          glm::angleAxis(spinAngle_, glm::vec3(1, 0, 0));
}

namespace {

// One car's share of the step while its friction passes wait: its contacts (a range of
// the shared list) and its velocity, kept here and written back once.
struct CarSolve {
    Rigidbody* rb;
    btRigidBody* body;
    size_t first, count;
    btVector3 lin, ang;
    bool reverse;
};

// One pass over one contact. Without a dynamic ground the ground terms drop out, which
// is what the bodies solved side by side have in common.
template <bool kGround> inline void frictionPass(Contact& c, btVector3& lin, btVector3& ang) {
    const float I = c.I, r = c.r;
    if (c.brakeBudget > 0) {
        const float next = std::clamp(c.accBrake - c.omega * I, -c.brakeBudget, c.brakeBudget);
        c.omega += (next - c.accBrake) / I;
        c.accBrake = next;
    }
    btVector3 v = lin + ang.cross(c.rel);
    if (kGround && c.ground) v -= groundVelocity(c.ground, c.point);
    const float slip = c.omega * r - (v.dot(c.fwd) + c.gFwd);
    float next = std::clamp(c.accFwd + slip / c.kTread, -c.maxFwd, c.maxFwd);
    float delta = next - c.accFwd;
    c.accFwd = next;
    lin += c.linFwd * delta;
    ang += c.angFwd * delta;
    if (kGround && c.ground) push(*c.ground, nullptr, -c.fwd * delta, c.point);
    c.omega -= delta * r / I;

    const float lat = v.dot(c.side) + c.gSide;
    next = std::clamp(c.accSide - lat / c.kSide, -c.maxSide, c.maxSide);
    delta = next - c.accSide;
    c.accSide = next;
    lin += c.linSide * delta;
    ang += c.angSide * delta;
    if (kGround && c.ground) push(*c.ground, nullptr, -c.side * delta, c.point);
}

// Friction as bounded velocity constraints: each pass drives the tread speed to the
// ground speed and the sideways speed to zero, never beyond, so impulses cannot reverse
// the contact's velocity within the step. Each car's passes run in its own order; cars
// on static ground share nothing, so several are worked side by side, which keeps the
// processor busy while one car's pass waits on the last.
template <bool kGround> void solveFriction(std::vector<Contact>& contacts, CarSolve* cars, size_t n) {
    size_t most = 0;
    for (size_t g = 0; g < n; ++g)
        most = std::max(most, cars[g].count);
    for (int iter = 0; iter < kSolverIterations; ++iter)
        for (size_t k = 0; k < most; ++k)
            for (size_t g = 0; g < n; ++g) {
                CarSolve& car = cars[g];
                if (k >= car.count) continue;
                frictionPass<kGround>(contacts[car.first + (car.reverse ? car.count - 1 - k : k)], car.lin,
                                      car.ang);
            }
}

} // namespace

// The step's wheel work, in the bodies' order. A car's rays see only poses, which no
// wheel changes, so each car's rays and contacts are set up in turn while its friction
// passes wait for a few more cars. A car standing on a dynamic body reads and pushes
// that body, so what waits is solved first and that car alone.
void WheelCollider::solveWheels(Rigidbody* const* bodies, size_t count, float dt) {
    if (dt <= 0) return;
    constexpr size_t kSideBySide = 4;
    // Reused across steps: the step allocates nothing once it has grown.
    static thread_local std::vector<Contact> contacts;
    static thread_local std::vector<btVector3> rayFrom, rayTo;
    static thread_local std::vector<RaycastHit> rayHits;
    CarSolve waiting[kSideBySide];
    size_t nWaiting = 0;
    contacts.clear();
    auto finish = [&](const CarSolve& car) {
        car.body->setLinearVelocity(car.lin);
        car.body->setAngularVelocity(car.ang);
        for (size_t k = car.first; k < car.first + car.count; ++k)
            contacts[k].wheel->omega_ = contacts[k].omega;
        for (WheelCollider* w : car.rb->wheels()) {
            if (!std::isfinite(w->omega_)) w->omega_ = 0;
            w->spinAngle_ = std::fmod(w->spinAngle_ + w->omega_ * dt, kTwoPi);
        }
    };
    auto flush = [&] {
        solveFriction<false>(contacts, waiting, nWaiting);
        for (size_t g = 0; g < nWaiting; ++g)
            finish(waiting[g]);
        nWaiting = 0;
        contacts.clear();
    };
    for (size_t b = 0; b < count; ++b) {
        Rigidbody& rb = *bodies[b];
        btRigidBody* body = rb.body();
        if (!body) continue;
        bool driven = false;
        for (WheelCollider* w : rb.wheels())
            driven |= w->motorTorque_ != 0;
        if (driven) body->activate(true);
        const bool simulate = !rb.isKinematic() && body->isActive();
        if (!body->isActive() && !rb.isKinematic()) continue; // asleep: nothing changes

        const btTransform& pose = body->getWorldTransform();
        const glm::quat q = glm::normalize(toGlm(pose.getRotation()));
        const glm::vec3 objectPos = toGlm(pose.getOrigin()) - q * rb.centerOfMass();
        const glm::vec3 up = q * glm::vec3(0, 1, 0);
        const Transform& rt = rb.transform();
        const glm::quat rtInv = glm::inverse(rt.rotation());
        const glm::vec3 rtPos = rt.position();
        const btVector3 gravity = rb.useGravity() ? toBt(PhysicsWorld::get().gravity()) : btVector3(0, 0, 0);

        detail::QueryFilter filter;
        filter.mask = PhysicsWorld::get().collisionMask(rb.gameObject()->layer());
        filter.ignoreBody = &rb;

        const std::vector<WheelCollider*>& wheels = rb.wheels();
        const size_t n = wheels.size();
        rayFrom.resize(n);
        rayTo.resize(n);
        rayHits.resize(n);
        for (size_t i = 0; i < n; ++i) {
            WheelCollider* w = wheels[i];
            // The mount relative to the body, from the Transforms (both still at the pre-step pose).
            w->localMount_ = rtInv * (mountInWorld(w->transform(), w->center_) - rtPos);
            const glm::vec3 mount = objectPos + q * w->localMount_;
            rayFrom[i] = toBt(mount);
            rayTo[i] = toBt(mount - up * (w->suspensionDistance_ + w->radius_));
        }
        // The wheels of a car are close together: one broadphase query serves them all.
        detail::rayClosestBatch(rayFrom.data(), rayTo.data(), static_cast<int>(n), filter, rayHits.data());

        bool onBody = false;
        for (size_t i = 0; i < n; ++i)
            onBody |= rayHits[i].collider && rayHits[i].rigidbody && !rayHits[i].rigidbody->isKinematic();
        if (onBody || nWaiting == kSideBySide) flush();

        CarSolve car;
        car.rb = &rb;
        car.body = body;
        car.first = contacts.size();
        for (size_t i = 0; i < n; ++i) {
            WheelCollider* w = wheels[i];
            const glm::vec3 mount = toGlm(rayFrom[i]);
            const float reach = w->suspensionDistance_ + w->radius_;
            const RaycastHit& hit = rayHits[i];
            const bool grounded = hit.collider != nullptr;
            const float I = w->inertia();
            if (simulate) w->omega_ += w->motorTorque_ / I * dt;
            if (!grounded) {
                w->grounded_ = false;
                w->compression_ = 0;
                w->hit_ = WheelHit{};
                if (simulate) { // free spin: the brake and bearings slow it
                    const float slow = (w->brakeTorque_ + w->dampingRate_ * std::fabs(w->omega_)) / I * dt;
                    w->omega_ =
                        std::fabs(w->omega_) <= slow ? 0.0f : w->omega_ - std::copysign(slow, w->omega_);
                }
                continue;
            }
            const float compression = std::clamp(reach - hit.distance, 0.0f, w->suspensionDistance_);
            w->compression_ = compression;
            w->grounded_ = true;
            const btVector3 p = toBt(hit.point + up * w->forceAppPointDistance_);
            btRigidBody* ground = nullptr;
            if (hit.rigidbody && !hit.rigidbody->isKinematic()) ground = hit.rigidbody->body();
            const btVector3 upB = toBt(up);
            const btVector3 nrm = toBt(hit.normal);
            // Wheel axes on the ground plane.
            const glm::vec3 steerFwd =
                q * (glm::angleAxis(glm::radians(w->steerAngle_), glm::vec3(0, 1, 0)) * glm::vec3(0, 0, 1));
            btVector3 fwd = toBt(steerFwd);
            fwd = fwd - nrm * fwd.dot(nrm);
            if (fwd.length2() < 1e-8f) fwd = toBt(q * glm::vec3(0, 0, 1));
            fwd.normalize();
            const btVector3 side = nrm.cross(fwd).normalized();

            const btVector3 rel = body->getVelocityInLocalPoint(toBt(mount) - pose.getOrigin()) -
                                  groundVelocity(ground, toBt(mount));
            const float compressionSpeed = -rel.dot(upB);
            const float load =
                std::max(0.0f, w->spring_.spring * compression + w->spring_.damper * compressionSpeed);

            const btVector3 vPoint =
                body->getVelocityInLocalPoint(p - pose.getOrigin()) - groundVelocity(ground, p);
            const float vLong = vPoint.dot(fwd), vLat = vPoint.dot(side);
            WheelHit& h = w->hit_;
            h.point = hit.point;
            h.normal = hit.normal;
            h.forwardDir = toGlm(fwd);
            h.sidewaysDir = toGlm(side);
            h.force = load;
            h.forwardSlip = vLong - w->omega_ * w->radius_;
            h.sidewaysSlip = vLat;
            if (h.collider.get() != hit.collider) h.collider = hit.collider; // a handle copy costs
            if (!simulate) continue;
            push(*body, ground, upB * (load * dt), p);

            Contact& c = contacts.emplace_back();
            c.wheel = w;
            c.point = p;
            c.fwd = fwd;
            c.side = side;
            c.ground = ground;
            c.kFwd = body->computeImpulseDenominator(p, fwd);
            c.kSide = body->computeImpulseDenominator(p, side);
            // Gravity acts on the next step's velocity before anything moves: cancel it
            // here too, or a braked car on a slope creeps by g·sinθ·dt² every step.
            c.gFwd = gravity.dot(fwd) * dt;
            c.gSide = gravity.dot(side) * dt;
            // Curve forces are the friction limits, from the slip the tyre has now.
            const float slipNow = w->omega_ * w->radius_ - (vLong + c.gFwd);
            c.maxFwd = std::fabs(w->forward_.evaluate(slipNow)) * dt;
            c.maxSide = std::fabs(w->sideways_.evaluate(vLat + c.gSide)) * dt;
            c.brakeBudget = (w->brakeTorque_ + w->dampingRate_ * std::fabs(w->omega_)) * dt;
        }
        car.count = contacts.size() - car.first;

        const btVector3 origin = body->getWorldTransform().getOrigin();
        for (size_t k = car.first; k < contacts.size(); ++k) {
            Contact& c = contacts[k];
            c.rel = c.point - origin;
            response(*body, c.rel, c.fwd, c.linFwd, c.angFwd);
            response(*body, c.rel, c.side, c.linSide, c.angSide);
            c.I = c.wheel->inertia();
            c.r = c.wheel->radius_;
            c.omega = c.wheel->omega_;
            c.kTread = c.kFwd + c.r * c.r / c.I;
        }
        car.lin = body->getLinearVelocity();
        car.ang = body->getAngularVelocity();
        // A sequential pass favours the wheels it visits last, which pulls a car off a straight
        // line; every other step visits them the other way round.
        car.reverse = false;
        if (car.count > 0) {
            WheelCollider& first = *contacts[car.first].wheel;
            car.reverse = first.reverseSolve_ = !first.reverseSolve_;
        }
        if (onBody) {
            solveFriction<true>(contacts, &car, 1);
            finish(car);
            contacts.clear();
        } else {
            waiting[nWaiting++] = car;
        }
    }
    flush();
}

void WheelCollider::solveWheels(Rigidbody& rb, btCollisionWorld&, float dt) {
    Rigidbody* one = &rb;
    solveWheels(&one, 1, dt);
}

} // namespace eng
