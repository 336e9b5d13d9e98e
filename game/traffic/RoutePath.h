#pragma once
// A looping traffic route as a scene object: a closed spline along a street's centre line,
// travelled in the direction of its points. Traffic keeps to the right of it.
#include "engine/math/LoopSpline.h"
#include "engine/scene/Component.h"

#include <glm/gtc/quaternion.hpp>

class RoutePath : public eng::Component {
  public:
    eng::LoopSpline path;

    float length() const { return path.length(); }
    glm::vec3 GetPointAtDistance(float distance) const { return path.pointAtDistance(distance); }
    glm::vec3 GetDirectionAtDistance(float distance) const { return path.directionAtDistance(distance); }
    /// The route's orientation: +z along the direction of travel, +y to its right (toward
    /// the kerb of right-hand traffic), so an offset along up moves into the lane.
    glm::quat GetRotationAtDistance(float distance) const;
    float GetClosestDistanceAlongPath(glm::vec3 p) const { return path.closestDistance(p); }
    /// Right of the direction of travel at `distance`, in the ground plane.
    glm::vec3 GetRightAtDistance(float distance) const;
};
