#include "game/traffic/AICarManager.h"

#include "engine/math/Mathf.h"
#include "engine/math/Random.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/CharacterController.h"
#include "engine/physics/Physics.h"
#include "engine/physics/Rigidbody.h"
#include "engine/scene/Time.h"
#include "game/driving/VehicleControl.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace {

// What moves: a body or a walker.
bool isMovingThing(const eng::RaycastHit& hit) {
    if (hit.rigidbody) return true;
    return hit.collider && hit.collider->as<eng::CharacterController>() != nullptr;
}

} // namespace

void AICarManager::start() {
    invoke("LateStart", eng::Time::deltaTime(), [this] { LateStart(); });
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
        if (const float d = HitDistance(hits[0], false); d >= 0) {
            frontIsSomeone_ = lastHitIsSomeone_;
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
