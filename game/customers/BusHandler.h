#pragma once
// The customer bus. One bus runs a straight route toward world -z: from `start` to the
// stop in front of the dealership, where it lets off a customer for every seat that
// may be refilled, waits, drives on to `end`, disappears, and after the building's
// interval starts again. It brakes for obstacles ahead (except on the crosswalk
// stretch), signals with blinkers and brake lights, and its engine pitch rises with
// speed. Seat i always sends its customer to exposer i.
//
// Driving runs in the frame update, the obstacle check in the fixed step.
#include "engine/scene/Component.h"
#include "engine/scene/Object.h"
#include "engine/scene/Prefab.h"

#include <cstdint>
#include <vector>

namespace eng {
class AudioSource;
class GameObject;
class Transform;
} // namespace eng
class VehicleLights;
class ColorRandomizer;

class BusHandler : public eng::Component {
  public:
    static eng::Ref<BusHandler> SINGLETON;

    /// Seconds away between runs; later buildings overwrite it with their busWaitTime.
    int comeIntervalSeconds = 30;
    bool bus_started = false;
    eng::Ref<VehicleLights> vehicleLights;
    eng::Ref<ColorRandomizer> randomizer;
    eng::Ref<eng::AudioSource> audioSource;
    std::vector<eng::Ref<eng::GameObject>> wheels;
    eng::Ref<eng::GameObject> body;
    /// Length scale of the bus: it stops bodySize / 3 short of a target, and looks
    /// for obstacles from bodySize ahead of its centre.
    float bodySize = 7.5f;
    float targetBodyHeight = 0.0f;
    float brakeForce = 0.5f;        ///< growth of the braking amount per second
    float acceleration = 3.0f;      ///< units per second gained per second
    float maxSpeed = 12.0f;         ///< units per second
    float waitTimeAfterBusStop = 6; ///< seconds at the stop
    float busBrakeColliderCaution = 3.2f;
    float blinkerActivationDistance = 25.0f;
    eng::Ref<eng::GameObject> start, busStop, end; ///< busStop's child 0 is the queue marker
    std::vector<eng::Prefab> npcPrefabs;
    eng::Ref<eng::GameObject> busExit;
    std::vector<int> spawnedNpcIndexs;
    std::vector<eng::Ref<eng::GameObject>> spawnedNpcs;
    std::uint32_t obstacleLayersToCheck = 0;

    /// Starts the bus: one empty seat per exposer of the active dealership, then a run.
    void ActivateBusLogics();
    /// Removes every customer and starts over (after a dealership is bought).
    void ResetBusLogics();
    /// Starts a run from `start`; also the delayed call "GotoBusStop".
    void GotoBusStop();
    /// Shows or hides the bus (every direct child of this object) and its engine.
    void SwitchState(bool active);
    /// One frame of braking; arriving happens here once the bus has stopped.
    void Brake();
    /// Refills seat `index` unless its customer is still on its visit.
    void SpawnNpc(int index);

    void awake() override;
    void onDestroy() override;
    void update() override;
    void fixedUpdate() override;

    // What the bus is doing, for the scene and for tests.
    bool IsOnTheRoad() const { return bus_enabled; }
    bool SeesObstacle() const { return seeObstacle; }
    float Velocity() const { return velocity; }
    /// Seconds since the scene loaded until which the bus waits at the stop.
    float LastBusStopTime() const { return lastBusStopTime; }
    bool HeadingToStop() const;
    /// The centre of the obstacle check and its radius, as last used.
    float TargetCheckSize() const { return targetCheckSize; }

  private:
    void OnGameStarted();
    void OnDealershipChanged();
    void BrakeOrAccellerate();
    void MoveBus();
    void HandleWayPoints();
    static bool TouchingCrossWalk(float distance) { return distance > 170 && distance < 175; }
    void SpawnNpcAtIndex(int index);
    int GetRandomNpcIndexNotSpawned() const;
    bool IsNpcSpawned(int index) const;

    float velocity = 0;
    float brakeTime = 0;
    float velocityNormal = 0;
    float lastBusStopTime = 0;
    float targetCheckSize = 0;
    float targetPositionOffset = 0;
    eng::Ref<eng::GameObject> targetStop;
    bool bus_enabled = false;
    bool seeObstacle = false;
};
