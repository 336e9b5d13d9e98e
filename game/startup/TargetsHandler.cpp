/*
 * Copies the children's positions into a list on waking, so lookups by index no longer need the
 * child objects, and publishes the instance through SINGLETON until it is destroyed.
 */
#include "game/startup/TargetsHandler.h"

#include "engine/scene/GameObject.h"
#include "engine/scene/Prefab.h"
#include "engine/scene/Transform.h"

eng::Ref<TargetsHandler> TargetsHandler::SINGLETON;

void TargetsHandler::awake() {
    SINGLETON = this;
    wayPointsPosition.clear();
    for (eng::Transform* child : transform().children())
        wayPointsPosition.push_back(child->position());
    for (eng::Transform* child : transform().children())
        eng::destroy(child->gameObject());
}

void TargetsHandler::onDestroy() {
    if (SINGLETON.get() == this) SINGLETON.reset();
}

glm::vec3 TargetsHandler::GetNextWaypoint(int waypointIndex) const {
    if (waypointIndex < 0 || waypointIndex >= WaypointCount()) return glm::vec3(0.0f);
    return wayPointsPosition[static_cast<size_t>(waypointIndex)];
}

int TargetsHandler::GetRemainingWaypoints(int waypointIndex) const {
    // Not clamped: with 5 waypoints, index 3 gives 2 and index 7 gives -2.
    return WaypointCount() - waypointIndex;
}
