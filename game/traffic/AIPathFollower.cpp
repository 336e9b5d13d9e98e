#include "game/traffic/AIPathFollower.h"

#include "engine/math/Random.h"
#include "engine/math/Rotation.h"
#include "engine/physics/Rigidbody.h"
#include "game/traffic/AICarManager.h"
#include "game/traffic/RoutePath.h"

void AIPathFollower::start() {
    eng::GameObject* wp = waypoint ? eng::instantiate(waypoint) : eng::GameObject::create("Waypoint");
    waypointInstance = wp;
    if (carAI) carAI->OnVehicleReady.add(this, &AIPathFollower::SetupPath);
    pathOffsetMultiplier = minXOffset;
}

void AIPathFollower::onDestroy() {
    if (carAI) {
        carAI->OnVehicleReady.removeAll(this);
        carAI->OnDestinationReached.removeAll(this);
    }
    if (waypointInstance) eng::destroy(waypointInstance.get());
}

glm::vec3 AIPathFollower::pointAt(float distance) const {
    return path ? path->GetPointAtDistance(distance) : transform().position();
}

void AIPathFollower::SetupPath() {
    if (!carAI || !path) return;
    carAI->OnDestinationReached.add(this, &AIPathFollower::CarReachedDestination);
    carAI->route = path;
    eng::Transform& car = carAI->transform();
    const glm::vec3 spot = pointAt(currentDistance) + glm::vec3(0, 1, 0) + car.right();
    // Heading of the route only: its orientation rolls +y sideways, and a car keeping that
    // roll would start on its side.
    const glm::vec3 f = path->GetDirectionAtDistance(currentDistance);
    const float heading = glm::degrees(std::atan2(f.x, f.z));
    car.setPositionAndRotation(spot, eng::math::quatFromEuler({0, heading, 0}));
    if (auto* rb = carAI->getComponent<eng::Rigidbody>()) {
        rb->setVelocity({0, 0, 0});
        rb->setAngularVelocity({0, 0, 0});
    }
    SetCarDestinationAt(false, pointAt(currentDistance), currentDistance);
    invoke("PullOver", eng::Random::range(25.0f, std::max(25.0f, maxRandomPullOver)), [this] { PullOver(); });
}

void AIPathFollower::SetCarDestination(bool stopOnDestination, glm::vec3 destination) {
    SetCarDestinationAt(stopOnDestination, destination,
                        path ? path->GetClosestDistanceAlongPath(destination) : 0.0f);
}

void AIPathFollower::SetCarDestinationAt(bool stopOnDestination, glm::vec3 destination, float along) {
    if (!waypointInstance || !carAI) return;
    eng::Transform& wp = waypointInstance->transform();
    const glm::quat rot = path ? path->GetRotationAtDistance(along) : glm::quat(1, 0, 0, 0);
    wp.setPositionAndRotation(destination + (rot * glm::vec3(0, 1, 0)) * pathOffsetMultiplier, rot);
    carAI->laneOffset = pathOffsetMultiplier;
    carAI->SetDestination(stopOnDestination, waypointInstance.get());
}

void AIPathFollower::CarReachedDestination() {
    if (!carAI) return;
    if (pulledOver) {
        cancelInvoke("GoOnRoad"); // the give-up timer: the car did get to the kerb
        if (isInvoking()) return;
        invoke("PullOver", eng::Random::range(25.0f, std::max(25.0f, maxRandomPullOver)) + 10,
               [this] { PullOver(); });
        invoke("GoOnRoad", 10, [this] { GoOnRoad(); });
        return;
    }
    if (pathOffsetMultiplier > minXOffset) pathOffsetMultiplier -= 0.5f;
    currentDistance += (carAI->GetSpeed() + 10) / pathStifness;
    if (path) currentDistance = path->path.wrap(currentDistance);
    carAI->SpeedUp();
    // Slow for the bends ahead: a car taking a corner fast swings wide into the other lane.
    carAI->routeSpeed = InBend(currentDistance + 5) ? bendSpeed : 1000.0f;
    SetCarDestinationAt(false, pointAt(currentDistance), currentDistance);
}

bool AIPathFollower::InBend(float distance) const {
    if (!path) return false;
    const glm::vec3 here = path->GetDirectionAtDistance(distance);
    return glm::dot(here, path->GetDirectionAtDistance(distance + kBendLookAhead)) < 0.97f ||
           glm::dot(here, path->GetDirectionAtDistance(distance - kBendLookAhead)) < 0.97f;
}

void AIPathFollower::PullOver() {
    // Not in a corner: the kerb-side point of a bend lies across the sidewalk, and a car
    // stopped there blocks the junction.
    if (InBend(currentDistance)) {
        invoke("PullOver", 2, [this] { PullOver(); });
        return;
    }
    pulledOver = true;
    // A stop that cannot be reached (a car stands in the way) is given up after a while.
    invoke("GoOnRoad", kPullOverGiveUp, [this] { GoOnRoad(); });
    pathOffsetMultiplier = 3;
    SetCarDestinationAt(true, pointAt(currentDistance), currentDistance);
}

void AIPathFollower::GoOnRoad() {
    if (!pulledOver) return;
    pulledOver = false;
    if (path && carAI)
        currentDistance =
            path->path.wrap(path->GetClosestDistanceAlongPath(carAI->GetCurrentPosition()) + 10);
    CarReachedDestination();
    if (carAI) carAI->SpeedDown();
}
