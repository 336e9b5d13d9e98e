#pragma once
// Keeps an AI car going round a looping route: moves a waypoint ahead of the car along
// the route, offset sideways into the lane, and now and then sends the car to pull over
// at the roadside for ten seconds.
#include "engine/scene/Component.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Prefab.h"

#include <glm/glm.hpp>

class AICarManager;
class RoutePath;

class AIPathFollower : public eng::Component {
  public:
    eng::Prefab waypoint; ///< template of the moving target; an empty object when unset
    eng::Ref<eng::GameObject> waypointInstance;
    eng::Ref<AICarManager> carAI;
    eng::Ref<RoutePath> path;
    glm::vec3 pathOffset{0.0f};   ///< not used
    float pathStifness = 2;       ///< divides the look-ahead step
    float minXOffset = 1.75f;     ///< m: the lane, right of the route's centre line
    float currentDistance = 0;    ///< m along the route where the current waypoint was taken
    float maxRandomPullOver = 90; ///< s: upper bound of the time between pull-overs (lower 25 s)
    bool pulledOver = false;
    float pathOffsetMultiplier = 1.75f; ///< m: the current sideways offset
    float bendSpeed = 18;               ///< km/h through the route's corners

    void start() override;
    void onDestroy() override;

    void SetCarDestination(bool stopOnDestination, glm::vec3 destination);
    void SetupPath();
    void CarReachedDestination();
    void PullOver();
    void GoOnRoad();

    /// The route turns within kBendLookAhead metres of `distance`.
    bool InBend(float distance) const;
    static constexpr float kBendLookAhead = 20;  ///< m
    static constexpr float kPullOverGiveUp = 20; ///< s to reach the kerb before driving on

  private:
    glm::vec3 pointAt(float distance) const;
    /// SetCarDestination for a point `along` metres along the route: no search for it.
    void SetCarDestinationAt(bool stopOnDestination, glm::vec3 destination, float along);
};
