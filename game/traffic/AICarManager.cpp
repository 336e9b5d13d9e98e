#include "game/traffic/AICarManager.h"

#include "engine/math/Mathf.h"
#include "engine/math/Random.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/CharacterController.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/WheelCollider.h"
#include "engine/render/ParticleSystem.h"
#include "engine/scene/Time.h"
#include "game/driving/VehicleControl.h"
#include "game/driving/WheelSkidmarks.h"
#include "game/traffic/RoutePath.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace {

// What moves: a body or a walker.
bool isMovingThing(const eng::RaycastHit& hit) {
    if (hit.rigidbody) return true;
    return hit.collider && hit.collider->as<eng::CharacterController>() != nullptr;
}

std::vector<AICarManager*>& registry() {
    static std::vector<AICarManager*> cars;
    return cars;
}

// A car out of the physics drives like the controller would on a level street: these
// are the rates of a town car of the traffic's kind, close enough that the handover
// either way goes unnoticed.
constexpr float kGhostAccel = 2.2f;     // m/s² at full throttle
constexpr float kGhostBrake = 6.0f;     // m/s² at full brake
constexpr float kGhostHandBrake = 7.0f; // m/s²
constexpr float kGhostCoast = 0.7f;     // m/s² rolling with the throttle off
constexpr float kGhostReverse = 4.0f;   // m/s top speed backwards
constexpr float kGhostSideways = 1.0f;  // m/s into or out of the lane
constexpr float kGhostGap = 0.6f;       // m: closest it ever gets to another car
// Where the heading is taken around the car, so it turns smoothly through the bends.
constexpr float kHeadingSpan = 1.5f; // m
// How near the forward ray's line another car's box counts as in the way: the ray is a
// line, a box stands in for a body it would have met.
constexpr float kAheadMargin = 0.3f; // m

float towards(float v, float target, float step) {
    return v < target ? std::min(v + step, target) : std::max(v - step, target);
}

} // namespace

const std::vector<AICarManager*>& AICarManager::Traffic() {
    return registry();
}

void AICarManager::start() {
    registry().push_back(this);
    invoke("LateStart", eng::Time::deltaTime(), [this] { LateStart(); });
}

void AICarManager::onDestroy() {
    std::erase(registry(), this);
}

void AICarManager::LateStart() {
    auto* vc = getComponent<VehicleControl>();
    if (!vc) return;
    vehicleControl = vc;
    brakeMultiplier = 12000 / std::max(1.0f, vc->carSetting.brakePower);
    vehicleTransform = vc->gameObject();
    if (carCollider) carLength = carCollider->size().z;
    obstacle = ObstacleData{};
    vc->EnterInCar();
    safeDistance = carLength;
    chachedMaxSpeed = maxSpeed;
    brakeTime = carLength + brakeMultiplier;
    TakeFootprint(transform().position(), transform().forward());
    OnVehicleReady.raise();
}

void AICarManager::SetDestination(bool stopOnReach, eng::GameObject* newTarget, std::int32_t newTargetIndex) {
    target = newTarget;
    // The arrival radius follows the stop flag of the previous destination.
    targetStopDistance = stopOnDestination ? 1.0f : 5.0f;
    stopOnDestination = stopOnReach;
    targetIndex = newTargetIndex;
}

bool AICarManager::IsReady() const {
    return static_cast<bool>(vehicleControl);
}

glm::vec3 AICarManager::GetCurrentPosition() const {
    return transform().position();
}

float AICarManager::ForwardSpeed() const {
    if (ghost_) return ghostSpeed_;
    const VehicleControl* vc = vehicleControl.get();
    const eng::Rigidbody* rb = vc ? vc->body() : nullptr;
    return rb ? glm::dot(rb->velocity(), transform().forward()) : 0.0f;
}

float AICarManager::GetSpeed() const {
    return vehicleControl ? vehicleControl->speed_KM_H : 0.0f;
}

void AICarManager::SpeedDown() {
    maxSpeed = 10;
    speedChangeTime = eng::Time::timeSinceLevelLoad() + 5;
}

void AICarManager::SpeedUp() {
    if (eng::Time::timeSinceLevelLoad() <= speedChangeTime) maxSpeed = chachedMaxSpeed;
}

void AICarManager::Steer(float amount) {
    vehicleControl->SetSteer(amount);
}
void AICarManager::Accellerate(float amount) {
    vehicleControl->SetAccelleration(amount);
    vehicleControl->SetBrake(false);
}
void AICarManager::Brake() {
    vehicleControl->SetBrake(true);
    vehicleControl->SetAccelleration(0);
}
void AICarManager::Decellerate() {
    vehicleControl->SetAccelleration(0);
}

bool AICarManager::RayCastHits(glm::vec3 origin, glm::vec3 direction, float distance) const {
    return RayCastHitDistance(origin, direction, distance) >= 0;
}

float AICarManager::RayCastHitDistance(glm::vec3 origin, glm::vec3 direction, float distance,
                                       bool bodiesOnly) const {
    if (glm::length(direction) <= 0 || distance <= 0) return -1;
    // The ray points sit just outside the shell, so the nearest hit is never our own car
    // (and one query per ray keeps the step free of allocations).
    // A batch of one: the town's boxes are then solved exactly and cheaply.
    const eng::RayQuery ray{origin, direction, distance};
    eng::RaycastHit hit;
    eng::Physics::raycastBatch(&ray, 1, &hit, notGroundMask);
    return HitDistance(hit, bodiesOnly);
}

float AICarManager::HitDistance(const eng::RaycastHit& hit, bool bodiesOnly) const {
    if (!hit.collider) return -1;
    const eng::Rigidbody* own = vehicleControl ? vehicleControl->body() : nullptr;
    if (own && hit.rigidbody == own) return -1;
    lastHitIsSomeone_ = isMovingThing(hit) && !(hit.rigidbody && hit.rigidbody->getComponent<AICarManager>());
    if (bodiesOnly) {
        if (!isMovingThing(hit)) return -1;
        // Other traffic keeps to its lanes: cars queue behind it on the forward rays, and
        // swerving from (or backing away from) oncoming and queued cars only tangles them.
        if (hit.rigidbody && hit.rigidbody->getComponent<AICarManager>()) return -1;
    }
    return hit.distance;
}

void AICarManager::CheckForObstacleOnDirection(float distance, ObstacleDirection direction, float priority) {
    if (distance == -1) return;
    obstacle.direction = direction;
    obstacle.distance = distance;
    obstacle.priority = priority;
}

void AICarManager::CheckForObstacles() {
    obstacle.direction = ObstacleDirection::None;
    obstacle.onFront = false;
    frontIsSomeone_ = false;
    const float v = vehicleControl->speed_KM_H;
    const float L = brakeTime + v + 5;
    const bool fast = v > 10;
    if (ghost_) {
        CheckAheadAsGhost(v, L, fast);
        return;
    }
    // Looking far ahead, the car need not look as far to its sides.
    const float S = carFrontPoint && fast ? L * 0.25f : L;
    // Each ray point's pose, read once: its rays share it.
    struct Pose {
        bool valid = false;
        glm::vec3 at{0.0f}, forward{0.0f}, right{0.0f};
    };
    auto poseOf = [](const eng::Ref<eng::GameObject>& point) {
        Pose p;
        if (!point) return p;
        const eng::Transform& t = point->transform();
        const glm::quat r = t.rotation();
        p = {true, t.position(), r * glm::vec3(0, 0, 1), r * glm::vec3(1, 0, 0)};
        return p;
    };
    const Pose left = poseOf(carLeftPoint), right = poseOf(carRightPoint);
    struct SideRay {
        const Pose* origin;
        float side;
        ObstacleDirection direction;
        float priority;
    };
    const SideRay rays[] = {
        {&left, -0.25f, ObstacleDirection::Left, 0.1f}, {&left, -0.5f, ObstacleDirection::Left, 0.2f},
        {&left, 0.0f, ObstacleDirection::Left, 1.0f},   {&right, 0.25f, ObstacleDirection::Right, 0.1f},
        {&right, 0.5f, ObstacleDirection::Right, 0.2f}, {&right, 0.0f, ObstacleDirection::Right, 1.0f},
    };
    // The forward ray and the side rays start together: one broadphase query serves them all.
    // Each ray's nearest hit is its own, so the side rays' answers are simply unused when
    // something is in front.
    constexpr size_t kRays = std::size(rays) + 1;
    eng::RayQuery queries[kRays];
    const SideRay* cast[kRays];
    int n = 0;
    bool front = false;
    if (const Pose f = poseOf(carFrontPoint); f.valid) {
        const float reach = fast ? L : 2 * safeDistance;
        if (glm::length(f.forward) > 0 && reach > 0) {
            queries[n] = {f.at, f.forward, reach};
            cast[n++] = nullptr;
            front = true;
        }
    }
    for (const SideRay& r : rays) {
        if (!r.origin->valid) continue;
        queries[n] = {r.origin->at, r.origin->forward + r.side * r.origin->right, S};
        cast[n++] = &r;
    }
    eng::RaycastHit hits[kRays];
    eng::Physics::raycastBatch(queries, n, hits, notGroundMask);
    int k = 0;
    if (front) {
        float d = HitDistance(hits[0], false);
        bool someone = lastHitIsSomeone_;
        // Cars out of the physics have no body for the ray to find: their boxes stand in.
        if (const float g = TrafficAhead(queries[0].origin, queries[0].direction, queries[0].maxDistance,
                                         kAheadMargin, true);
            g >= 0 && (d < 0 || g < d)) {
            d = g;
            someone = false;
        }
        if (d >= 0) ReactToFront(d, someone, v, fast);
        k = 1;
    }
    // What the forward rays see is in front: the car stops for it rather than swerve round
    // it (a person crossing, a bus at its stop). The side rays look for the rest; the last
    // hit in their order wins, so right beats left.
    if (obstacle.direction == ObstacleDirection::Front) return;
    for (; k < n; ++k)
        CheckForObstacleOnDirection(HitDistance(hits[k], sideRaysSeeOnlyBodies), cast[k]->direction,
                                    cast[k]->priority);
}

void AICarManager::CheckAheadAsGhost(float v, float L, bool fast) {
    const eng::Transform& t = carFrontPoint ? carFrontPoint->transform() : transform();
    const glm::vec3 at = t.position(), forward = t.forward();
    // The one real ray, now and then: the traffic is tracked below, but the bus, people,
    // the player's parked car and walls are found only by the physics.
    if (--rayCountdown_ <= 0) {
        rayCountdown_ = kGhostRayInterval;
        const eng::RayQuery ray{at, forward, brakeTime + std::max(v, 10.0f) + 5 + 15};
        eng::RaycastHit hit;
        eng::Physics::raycastBatch(&ray, 1, &hit, notGroundMask);
        rayDistance_ = HitDistance(hit, false);
        raySomeone_ = lastHitIsSomeone_;
        rayTravel_ = 0;
    }
    const float reach = fast ? L : 2 * safeDistance;
    float d = rayDistance_ >= 0 ? std::max(0.0f, rayDistance_ - rayTravel_) : -1.0f;
    bool someone = raySomeone_;
    if (const float g = TrafficAhead(at, forward, reach, kAheadMargin, false); g >= 0 && (d < 0 || g < d)) {
        d = g;
        someone = false;
    }
    if (d < 0 || d > reach) return;
    ReactToFront(d, someone, v, fast);
}

void AICarManager::ReactToFront(float d, bool someone, float v, bool fast) {
    frontIsSomeone_ = someone;
    obstacle.direction = ObstacleDirection::Front;
    if (fast) {
        obstacle.onFront = true;
        Decellerate();
        // A shorter ray the same way would find this very hit, if it reached it.
        if (v > 100 || d <= 2 * brakeTime + 2 * safeDistance) Brake();
    } else {
        Brake();
    }
}

void AICarManager::TakeFootprint(glm::vec3 at, glm::vec3 forward) {
    Footprint& f = footprint_;
    f.at = {at.x, at.z};
    const glm::vec2 fw{forward.x, forward.z};
    const float len = glm::length(fw);
    f.forward = len > 0 ? fw / len : glm::vec2(0, 1);
    f.halfLength = carLength * 0.5f;
    f.halfWidth = carCollider ? carCollider->size().x * 0.5f : 1.0f;
}

float AICarManager::TrafficAhead(glm::vec3 origin, glm::vec3 forward, float reach, float margin,
                                 bool ghostsOnly) const {
    glm::vec2 f{forward.x, forward.z};
    const float flen = glm::length(f);
    if (flen <= 0 || reach <= 0) return -1;
    f /= flen;
    const glm::vec2 r{f.y, -f.x}; // right of f, seen from above
    const glm::vec2 o{origin.x, origin.z};
    float best = -1;
    for (const AICarManager* other : registry()) {
        if (other == this || (ghostsOnly && !other->ghost_) || !other->vehicleControl) continue;
        const Footprint& of = other->footprint_;
        const glm::vec2 rel = of.at - o;
        const float along = glm::dot(rel, f);
        const float span = 2 * of.halfLength;
        if (along < -span || along > reach + span) continue;
        const float side = glm::dot(rel, r);
        if (std::fabs(side) > span + margin) continue;
        const glm::vec2 orr{of.forward.y, -of.forward.x};
        const float extAlong =
            std::fabs(glm::dot(f, of.forward)) * of.halfLength + std::fabs(glm::dot(f, orr)) * of.halfWidth;
        const float extSide =
            std::fabs(glm::dot(r, of.forward)) * of.halfLength + std::fabs(glm::dot(r, orr)) * of.halfWidth;
        if (std::fabs(side) > extSide + margin) continue;
        if (along + extAlong < 0) continue; // behind the origin
        const float d = std::max(0.0f, along - extAlong);
        if (d <= reach && (best < 0 || d < best)) best = d;
    }
    return best;
}

bool AICarManager::Sleep() {
    VehicleControl* vc = vehicleControl.get();
    if (ghost_ || !vc) return false;
    RoutePath* path = route.get();
    eng::Rigidbody* rb = vc->body();
    if (!path || !rb || path->length() <= 0) return false;
    eng::Transform& t = transform();
    if (t.up().y < 0.95f) return false;
    const glm::vec3 p = t.position();
    const float s = path->GetClosestDistanceAlongPath(p);
    const float offset = glm::dot(p - path->GetPointAtDistance(s), path->GetRightAtDistance(s));
    if (std::fabs(offset) > 4) return false; // off its carriageway: the physics sorts it out
    // Settled on its wheels, so the height it keeps is the one it rides at.
    if (std::fabs(rb->velocity().y) > 0.5f) return false;
    for (const VehicleControl::WheelComponent& w : vc->wheels)
        if (w.collider && !w.collider->isGrounded()) return false;
    lane_ = path;
    laneDistance_ = s;
    laneOffset_ = offset;
    laneHeight_ = p.y;
    ghostSpeed_ = glm::dot(rb->velocity(), t.forward());
    rayCountdown_ = 0;
    rayDistance_ = -1;
    // Everything the physics steps: the controller, the body, the shell and the wheels.
    sleeping_.clear();
    for (eng::Collider* c : gameObject()->getComponentsInChildren<eng::Collider>())
        if (c->enabled()) sleeping_.emplace_back(c);
    for (eng::WheelCollider* w : gameObject()->getComponentsInChildren<eng::WheelCollider>())
        if (w->enabled()) sleeping_.emplace_back(w);
    // The marks and the dust come from the wheels' contacts, which a car off the physics has not.
    for (WheelSkidmarks* w : gameObject()->getComponentsInChildren<WheelSkidmarks>())
        if (w->enabled()) sleeping_.emplace_back(w);
    for (eng::ParticleSystem* ps : gameObject()->getComponentsInChildren<eng::ParticleSystem>())
        if (ps->enabled()) sleeping_.emplace_back(ps);
    sleeping_.emplace_back(rb);
    sleeping_.emplace_back(vc);
    for (const auto& c : sleeping_)
        c->setEnabled(false);
    ghost_ = true;
    // Spread over the steps, so the far cars' moves do not all fall on one.
    const auto& cars = registry();
    ghostPhase_ = static_cast<int>(std::find(cars.begin(), cars.end(), this) - cars.begin()) % ghostInterval_;
    GhostMove(0); // onto the lane
    return true;
}

void AICarManager::Wake() {
    wakePending_ = ghost_;
}

void AICarManager::Rouse() {
    wakePending_ = false;
    if (!ghost_) return;
    // Up to date first: a car moved only every few steps is handed over where it is now.
    if (ghostPhase_ > 0 && vehicleControl) {
        GhostMove(eng::Time::fixedDeltaTime() * static_cast<float>(ghostPhase_));
        ghostPhase_ = 0;
    }
    ghost_ = false;
    VehicleControl* vc = vehicleControl.get();
    eng::Rigidbody* rb = vc ? vc->body() : nullptr;
    const glm::vec3 velocity = transform().forward() * ghostSpeed_;
    if (rb) {
        rb->setVelocity(velocity);
        rb->setAngularVelocity({0, 0, 0});
    }
    for (const auto& c : sleeping_)
        if (c) c->setEnabled(true);
    sleeping_.clear();
    if (rb) rb->setVelocity(velocity);
    // Wheels already rolling, so the tyres do not skid the car back to their speed.
    if (vc)
        for (const VehicleControl::WheelComponent& w : vc->wheels)
            if (w.collider)
                w.collider->setRpm(ghostSpeed_ / std::max(0.05f, w.collider->radius()) * 60.0f / 6.2831853f);
}

void AICarManager::GhostMove(float dt) {
    VehicleControl& vc = *vehicleControl;
    const RoutePath* path = lane_.get();
    if (!path) return;
    float v = ghostSpeed_;
    if (vc.brake) {
        v = towards(v, 0, kGhostHandBrake * dt);
    } else if (vc.accel > 0) {
        v = v < 0 ? towards(v, 0, kGhostBrake * vc.accel * dt) : v + kGhostAccel * vc.accel * dt;
    } else if (vc.accel < 0) {
        v = v > 0.1f ? towards(v, 0, kGhostBrake * -vc.accel * dt)
                     : std::max(v + kGhostAccel * vc.accel * dt, -kGhostReverse);
    } else {
        v = towards(v, 0, kGhostCoast * dt);
    }
    v = std::min(v, vc.carSetting.LimitForwardSpeed / 2.7f);
    // Never into another car, whatever the decisions above: the handover back to the
    // physics must not find two bodies in one place.
    float step = v * dt;
    if (step != 0) {
        const eng::Transform& t = transform();
        const glm::vec3 dir = t.forward() * (step > 0 ? 1.0f : -1.0f);
        // Its whole width: the look ahead is a line, like the ray, and passes a car
        // stopped half in the lane (one pulling over) that the car's side would meet.
        const glm::vec3 from = t.position() + dir * (carLength * 0.5f);
        float gap = TrafficAhead(from, dir, std::fabs(step) + kGhostGap, footprint_.halfWidth + 0.1f, false);
        if (step > 0 && rayDistance_ >= 0) {
            const float ray = std::max(0.0f, rayDistance_ - rayTravel_) + 0.15f;
            if (gap < 0 || ray < gap) gap = ray;
        }
        if (gap >= 0 && gap < std::fabs(step) + kGhostGap) {
            step = std::copysign(std::max(0.0f, gap - kGhostGap), step);
            v = 0;
        }
    }
    rayTravel_ += std::fabs(step);
    laneDistance_ = path->path.wrap(laneDistance_ + step);
    ghostSpeed_ = v;
    // Into the lane the route follower steers for (the kerb when pulling over).
    const float wanted = laneOffset;
    const float sideways = std::fabs(v) > 0.5f ? kGhostSideways * dt : 0.0f;
    const float before = laneOffset_;
    laneOffset_ = towards(laneOffset_, wanted, sideways);
    // The centre line around the car gives its heading and the side the lane is on.
    glm::vec3 along = path->GetPointAtDistance(laneDistance_ + kHeadingSpan) -
                      path->GetPointAtDistance(laneDistance_ - kHeadingSpan);
    along.y = 0;
    const float alongLen = glm::length(along);
    along = alongLen > 0 ? along / alongLen : transform().forward();
    const glm::vec3 right{along.z, 0.0f, -along.x};
    glm::vec3 heading = along;
    // Turned a little toward the side it is moving to, as a car steering there would be.
    if (std::fabs(step) > 1e-4f) heading += right * ((laneOffset_ - before) / std::fabs(step));
    glm::vec3 p = path->GetPointAtDistance(laneDistance_) + right * laneOffset_;
    p.y = laneHeight_;
    const float yaw = std::atan2(heading.x, heading.z);
    transform().setPositionAndRotation(p, glm::angleAxis(yaw, glm::vec3(0, 1, 0)));
    TakeFootprint(p, heading);
    vc.speed_KM_H = std::nearbyint(std::fabs(v) * 3.6f);
    vc.speed = std::fabs(v) * 2.7f;
}

bool AICarManager::Unblock(float now) {
    if (now < backUpUntil_) {
        // Back up slowly, steering away from the target so the nose swings toward it.
        const glm::vec3 local = transform().inverseTransformPoint(target ? target->transform().position()
                                                                         : transform().position());
        Steer(local.x > 0 ? -0.5f : 0.5f);
        if (vehicleControl->speed_KM_H < 8)
            Accellerate(-1);
        else
            Decellerate();
        return true;
    }
    // Stuck: a wall or a car in front, or the wheels pushing against a kerb.
    // Someone in front (a person, the bus, a car the player left) is waited for.
    if (obstacle.direction == ObstacleDirection::Front && frontIsSomeone_) {
        blockedSince_ = -1;
        return false;
    }
    const bool stuck = vehicleControl->speed_KM_H < 2 &&
                       (obstacle.direction == ObstacleDirection::Front || vehicleControl->accel > 0.1f);
    if (!stuck || !target) {
        blockedSince_ = -1;
        return false;
    }
    if (blockedSince_ < 0) {
        blockedSince_ = now;
        blockedWait_ = eng::Random::range(minBlockedWait, maxBlockedWait);
    }
    if (now - blockedSince_ < blockedWait_) return false;
    blockedSince_ = -1;
    backUpUntil_ = now + backUpTime;
    return false;
}

void AICarManager::fixedUpdate() {
    if (!vehicleControl) return;
    if (wakePending_) Rouse();
    if (!ghost_) TakeFootprint(transform().position(), transform().forward());
    float dt = eng::Time::fixedDeltaTime();
    if (ghost_ && ghostInterval_ > 1) {
        if (++ghostPhase_ < ghostInterval_) return;
        ghostPhase_ = 0;
        dt *= static_cast<float>(ghostInterval_);
    }
    Drive();
    if (ghost_) GhostMove(dt);
}

void AICarManager::Drive() {
    VehicleControl* vc = vehicleControl.get();
    if (!vc) return;
    eng::GameObject* goal = target.get();
    if (!goal) {
        Brake();
        return;
    }
    const glm::vec3 pos = transform().position();
    glm::vec3 tp = goal->transform().position();
    tp.y = pos.y;
    goal->transform().setPosition(tp);

    CheckForObstacles();
    if (Unblock(eng::Time::timeSinceLevelLoad())) return;

    const float d = glm::length(tp - pos);
    if (d < targetStopDistance) {
        target = nullptr;
        OnDestinationReached.raise();
        return;
    }
    const float v = vc->speed_KM_H;
    const float now = eng::Time::timeSinceLevelLoad();
    // The slow-down ends with its window: a car that reached no waypoint within it (one
    // pulling out from the kerb, say) would otherwise creep at 10 km/h for good.
    if (now > speedChangeTime && maxSpeed < chachedMaxSpeed) maxSpeed = chachedMaxSpeed;

    if (obstacle.direction != ObstacleDirection::None) {
        SpeedDown();
        const bool boxedIn = obstacle.onFront || (obstacle.distance <= 2 && v <= 20);
        if (obstacle.direction == ObstacleDirection::Right) {
            Accellerate(boxedIn ? -1.0f : 1.0f);
            Steer(boxedIn ? obstacle.priority : -obstacle.priority);
        } else if (obstacle.direction == ObstacleDirection::Left) {
            Accellerate(boxedIn ? -1.0f : 1.0f);
            Steer(boxedIn ? -obstacle.priority : obstacle.priority);
        }
        return;
    }

    targetDirection = transform().inverseTransformPoint(tp);
    const float len = glm::length(targetDirection);
    const glm::vec3 u = len > 0.00001f ? targetDirection / len : glm::vec3(0.0f);
    if (now > reverseTime) {
        Steer(u.x);
    } else {
        Steer(-u.x);
        Accellerate(-1);
    }

    if (stopOnDestination && d < brakeTime * (v - 5) / 7) {
        Decellerate();
        if (d < brakeTime * (v - 5) / 14) Brake();
        return;
    }
    if (v > 10 && (d < 5 || targetDirection.x > 1)) {
        Decellerate();
        return;
    }
    if (v >= std::min(static_cast<float>(maxSpeed), routeSpeed)) {
        Decellerate();
        return;
    }
    if (u.z < 0) reverseTime = now + 0.25f;
    if (now <= reverseTime) return;
    Accellerate(d > 25 ? 1.0f : u.z);
}
