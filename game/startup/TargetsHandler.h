#pragma once
// The intro flight's waypoints: the children of this object, in order, read once
// at creation and then removed from the scene.
#include "engine/scene/Component.h"
#include "engine/scene/Object.h"

#include <glm/glm.hpp>

#include <vector>

class TargetsHandler : public eng::Component {
  public:
    static eng::Ref<TargetsHandler> SINGLETON;

    void awake() override;
    void onDestroy() override;

    /// Waypoint `waypointIndex`, or the zero point past the end (or before the start).
    glm::vec3 GetNextWaypoint(int waypointIndex) const;
    /// The count minus the index.
    int GetRemainingWaypoints(int waypointIndex) const;
    int WaypointCount() const { return static_cast<int>(wayPointsPosition.size()); }

  private:
    std::vector<glm::vec3> wayPointsPosition;
};
