#pragma once
// The driver of an AI traffic car. Sits beside the car's VehicleControl and, once per
// physics step, steers, accelerates and brakes it toward the target the route follower
// gives. Looks ahead with rays from three points on the body: slows or stops for what is
// in front, swerves from what is on either side, backs up when the target is behind or
// when boxed in, brakes early before a stopping destination and caps its speed.
#include "engine/scene/Component.h"
#include "engine/scene/Event.h"
#include "engine/scene/GameObject.h"

#include <glm/glm.hpp>

#include <cstdint>

namespace eng {
class BoxCollider;
struct RaycastHit;
} // namespace eng
class VehicleControl;

class AICarManager : public eng::Component {
  public:
    enum class ObstacleDirection { Front = 0, Right = 1, Left = 2, None = 3 };

    struct ObstacleData {
        ObstacleDirection direction = ObstacleDirection::None;
        float distance = 0;   ///< metres to the hit
        float priority = 0;   ///< the steering used to swerve
        bool onFront = false; ///< the long forward ray hit while faster than 10 km/h
    };

    eng::Event<> OnVehicleReady;
    eng::Event<> OnDestinationReached;

    /// Layers the obstacle rays can hit: everything but the ground.
    std::uint32_t notGroundMask = ~0u;
    /// The six side rays count only moving things (bodies and walkers): on the town's
    /// narrow streets the kerb-side lamps and trees are always within their reach and
    /// would keep every car at a crawl. Other traffic cars do not count either: they keep
    /// to their lanes, and the forward rays queue behind them.
    bool sideRaysSeeOnlyBodies = true;
    eng::Ref<eng::BoxCollider> carCollider; ///< its size along the car's forward axis is the car length
    eng::Ref<eng::GameObject> carFrontPoint, carRightPoint, carLeftPoint;
    std::int32_t maxSpeed = 40; ///< km/h: the current cap
    std::int32_t chachedMaxSpeed = 40;
    /// km/h: a further cap the route follower sets for the road ahead (bends).
    float routeSpeed = 1000;
    /// s a car stands blocked (a wall or a car in front, or a kerb under the wheels) before
    /// it backs up a little; random in this range, so two cars nose to nose in a junction
    /// do not wait for each other for good.
    float minBlockedWait = 3, maxBlockedWait = 7;
    float backUpTime = 2; ///< s of reversing when unblocking

    eng::Ref<VehicleControl> vehicleControl;
    eng::Ref<eng::GameObject> vehicleTransform;
    eng::Ref<eng::GameObject> target;
    std::int32_t targetIndex = -1;
    float targetStopDistance = 5;
    glm::vec3 targetDirection{0.0f};
    bool stopOnDestination = false;

    float brakeMultiplier = 1;
    float carLength = 4;
    float safeDistance = 4;
    float brakeTime = 5;       ///< a distance scale in metres, despite its name
    float reverseTime = 0;     ///< seconds since the scene loaded: reverse until then
    float speedChangeTime = 0; ///< seconds since the scene loaded: end of the slow-down window
    ObstacleData obstacle;

    void start() override;
    void fixedUpdate() override;

    void SetDestination(bool stopOnReach, eng::GameObject* newTarget, std::int32_t newTargetIndex);
    void SetDestination(bool stopOnReach, eng::GameObject* newTarget) {
        SetDestination(stopOnReach, newTarget, -1);
    }
    std::int32_t GetLastTargetIndex() const { return targetIndex; }
    glm::vec3 GetCurrentPosition() const;
    float GetSpeed() const;
    /// Caps the speed at 10 km/h for a 5 s window; the cap lifts when the window ends.
    void SpeedDown();
    /// Restores the cap, but only inside the window SpeedDown opened.
    void SpeedUp();
    /// LateStart has found the controller.
    bool IsReady() const;

    /// Rays are `distance` metres long along `direction`; the car's own shell is never hit.
    bool RayCastHits(glm::vec3 origin, glm::vec3 direction, float distance) const;
    /// The hit distance, or -1 for none.
    float RayCastHitDistance(glm::vec3 origin, glm::vec3 direction, float distance,
                             bool bodiesOnly = false) const;
    /// What RayCastHitDistance makes of a ray's nearest hit (none: no collider).
    float HitDistance(const eng::RaycastHit& hit, bool bodiesOnly) const;
    void CheckForObstacleOnDirection(float distance, ObstacleDirection direction, float priority);
    void CheckForObstacles();

  private:
    void LateStart();
    /// Backs up when the car has stood blocked for too long; true while it does.
    bool Unblock(float now);
    float blockedSince_ = -1;
    float blockedWait_ = 5;
    float backUpUntil_ = -1;
    bool frontIsSomeone_ = false;           ///< the forward ray's hit is a person or a non-traffic body
    mutable bool lastHitIsSomeone_ = false; ///< of the last ray that hit
    void Steer(float amount);
    void Accellerate(float amount);
    void Brake();
    void Decellerate();
};
