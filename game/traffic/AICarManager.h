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
#include <vector>

namespace eng {
class BoxCollider;
struct RaycastHit;
} // namespace eng
class RoutePath;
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
    /// The route the follower drives the car round and the sideways offset of its current
    /// waypoint: the lane a car out of the physics keeps to.
    eng::Ref<RoutePath> route;
    float laneOffset = 1.75f;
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
    void onDestroy() override;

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

    /// Out of the physics (far from the player and the cameras): the car keeps to its lane
    /// without body, wheels or side rays, and the same decisions as above set its speed.
    bool IsGhost() const { return ghost_; }
    /// Takes the car out of the physics onto its lane; false when it cannot be (not
    /// ready, no route, not upright, off its carriageway).
    bool Sleep();
    /// A physical car again, where the lane put it and at the speed it had: from the car's
    /// next step on, so the step that moved it along the lane is not added to by the physics.
    void Wake();
    /// Steps between the moves of a car out of the physics, each then covering that many
    /// steps' time: 1 where a camera may see it, more where nothing is drawn.
    void SetGhostInterval(int steps) { ghostInterval_ = steps < 1 ? 1 : steps; }
    /// m/s along the car's heading, negative when reversing.
    float ForwardSpeed() const;
    /// Every traffic car that has started, for the look ahead of the others.
    static const std::vector<AICarManager*>& Traffic();
    /// Metres from `origin` along `forward` (in the ground plane) to the nearest other
    /// traffic car whose box comes within `margin` of that line, up to `reach`; -1 for
    /// none. `ghostsOnly` leaves out the cars the rays find.
    float TrafficAhead(glm::vec3 origin, glm::vec3 forward, float reach, float margin, bool ghostsOnly) const;
    /// Moves between the real forward rays of a car out of the physics (for the bus,
    /// people, parked cars and walls); other traffic it tracks at every move.
    static constexpr int kGhostRayInterval = 8;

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
    void Rouse();
    bool wakePending_ = false;
    void Drive();
    void CheckAheadAsGhost(float v, float L, bool fast);
    /// Something is d m ahead: slow down or stop as the forward check decides.
    void ReactToFront(float d, bool someone, float v, bool fast);
    /// Moves a car out of the physics along its lane by what the controller's inputs ask.
    void GhostMove(float dt);
    /// Where the car stands, seen from above, for the others' look ahead: taken once a step.
    struct Footprint {
        glm::vec2 at{0.0f}, forward{0.0f, 1.0f};
        float halfLength = 2, halfWidth = 1;
    };
    void TakeFootprint(glm::vec3 at, glm::vec3 forward);
    Footprint footprint_;
    bool ghost_ = false;
    int ghostInterval_ = 1, ghostPhase_ = 0;
    eng::Ref<RoutePath> lane_;
    float laneDistance_ = 0, laneOffset_ = 0, laneHeight_ = 0;
    float ghostSpeed_ = 0; ///< m/s along the lane
    float rayDistance_ = -1, rayTravel_ = 0;
    bool raySomeone_ = false;
    int rayCountdown_ = 0;
    std::vector<eng::Ref<eng::Component>> sleeping_; ///< what Sleep switched off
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
