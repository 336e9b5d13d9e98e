/*
 * Runs a bus in a loop along negative z: from start to the bus stop, where it fills the customer
 * seats, then on to end, where it hides until a timed call sends it round again. fixedUpdate looks
 * for obstacles, and update uses that answer to choose between speeding up and braking before it
 * moves the body. Coming to rest with no obstacle ahead counts as arrival, and HandleWayPoints
 * then picks the next leg. The two seat lists share one index, and a change of dealership rebuilds
 * them and restarts the trip.
 */
#include "game/customers/BusHandler.h"

#include "engine/audio/AudioSource.h"
#include "engine/math/Mathf.h"
#include "engine/math/Random.h"
#include "engine/physics/Physics.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Time.h"
#include "game/core/DataHandler.h"
#include "game/core/GameManager.h"
#include "game/customers/NpcHandler.h"
#include "game/dealership/CarDealerHandler.h"
#include "game/dealership/DealershipModelHandler.h"

#include "game/driving/VehicleLights.h"
#include "game/scene_utils/ColorRandomizer.h"

#include <algorithm>

eng::Ref<BusHandler> BusHandler::SINGLETON;

void BusHandler::awake() {
    SINGLETON = this;
    GameManager::OnGameStarted.add(this, &BusHandler::OnGameStarted);
    DealershipModelHandler::OnDealershipChanged.add(this, &BusHandler::OnDealershipChanged);
}

void BusHandler::onDestroy() {
    GameManager::OnGameStarted.remove(this, &BusHandler::OnGameStarted);
    DealershipModelHandler::OnDealershipChanged.remove(this, &BusHandler::OnDealershipChanged);
    // Cleared only if still ours, since the awake of a newer bus may have replaced it.
    if (SINGLETON.get() == this) SINGLETON.reset();
}

void BusHandler::OnGameStarted() {
    // A repeated start event must not empty the seat lists or put a running bus back at the start.
    if (!bus_started) ActivateBusLogics();
}

void BusHandler::OnDealershipChanged() {
    // A bus that has not started yet gets the new building's seats when it starts.
    if (bus_started) ResetBusLogics();
}

void BusHandler::ActivateBusLogics() {
    bus_started = true;
    const int seats =
        CarDealerHandler::SINGLETON ? CarDealerHandler::SINGLETON->GetDealerShipNPCsCapacity() : 0;
    // Both lists get one slot per seat, with -1 for no prefab in use. The clamp keeps a negative
    // capacity from becoming a huge size.
    spawnedNpcs.assign(static_cast<size_t>(std::max(0, seats)), {});
    spawnedNpcIndexs.assign(static_cast<size_t>(std::max(0, seats)), -1);
    GotoBusStop();
}

void BusHandler::ResetBusLogics() {
    // Done before ActivateBusLogics replaces the list, which would drop the references to these
    // customers.
    for (auto& npc : spawnedNpcs)
        if (npc) eng::destroy(npc.get());
    // A return still pending from the old trip would otherwise put the restarted bus back at the
    // start midway.
    cancelInvoke("GotoBusStop");
    ActivateBusLogics();
}

void BusHandler::GotoBusStop() {
    SwitchState(true);
    targetStop = busStop;
    if (body && start) {
        glm::vec3 p = start->transform().position();
        p.y = targetBodyHeight;
        body->transform().setPosition(p);
    }
    if (randomizer) randomizer->RandomizeMeshesColors();
    // Makes the measured distance reach zero a third of a body length before the target: a
    // bodySize of 12 gives -4.
    targetPositionOffset = bodySize / -3.0f;
}

// Switches the children and not this object itself, and clears speed and waiting time so that each
// trip begins from rest.
void BusHandler::SwitchState(bool active) {
    for (eng::Transform* child : transform().children())
        child->gameObject()->setActive(active);
    if (active) {
        if (audioSource) audioSource->play();
    } else {
        if (audioSource) audioSource->stop();
        if (vehicleLights) {
            vehicleLights->ToggleBrake(false);
            vehicleLights->ToggleRightBlinker(false);
        }
    }
    bus_enabled = active;
    lastBusStopTime = 0;
    velocity = 0;
}

bool BusHandler::HeadingToStop() const {
    return targetStop && busStop && targetStop.get() == busStop.get();
}

void BusHandler::fixedUpdate() {
    if (!body) return;
    // The nose points along negative right. The probe lies beyond the body and moves further out
    // as targetCheckSize grows with speed.
    const glm::vec3 ahead =
        body->transform().position() - body->transform().right() * (bodySize + targetCheckSize * 0.5f);
    seeObstacle = eng::Physics::checkSphere(ahead, targetCheckSize, obstacleLayersToCheck);
}

void BusHandler::update() {
    if (!bus_enabled) return;
    BrakeOrAccellerate();
    MoveBus();
}

void BusHandler::BrakeOrAccellerate() {
    if (!body || !targetStop || !busStop) return;
    const float dt = eng::Time::deltaTime();
    velocityNormal = maxSpeed > 0 ? velocity / maxSpeed : 0.0f;
    // Uses the ratio before it is clamped: the probe size runs from 0.25 times the caution value
    // at rest to 1.25 times at maxSpeed. The clamp below then holds the engine pitch target
    // between 1 and 1.5.
    targetCheckSize = (velocityNormal + 0.25f) * busBrakeColliderCaution;
    velocityNormal = std::clamp(velocityNormal, 0.0f, 0.5f);
    if (audioSource)
        audioSource->setPitch(eng::math::moveTowards(audioSource->pitch(), 1 + velocityNormal, dt));

    // lastBusStopTime holds the moment the wait ends, not the moment the bus stopped. Until then
    // the bus is held by the brake.
    if (eng::Time::timeSinceLevelLoad() < lastBusStopTime) {
        if (vehicleLights) vehicleLights->ToggleRightBlinker(true);
        Brake();
        return;
    }
    const float bodyZ = body->transform().position().z;
    // Distance left to the current target, shrinking as z falls. With an offset of -4, a body at z
    // 50 and a target at z 20, d is 26.
    const float d = targetPositionOffset + (bodyZ - targetStop->transform().position().z);
    // Measured from the bus stop even when the target is end, so it turns negative once the stop
    // is passed; the left blinker then runs for the next 25 units.
    const float f = HeadingToStop() ? d : targetPositionOffset + (bodyZ - busStop->transform().position().z);
    if (f < 0 && vehicleLights) vehicleLights->ToggleLeftBlinker(f > -25);
    if (vehicleLights) vehicleLights->ToggleRightBlinker(d < velocity + blinkerActivationDistance);

    // The braking distance grows with speed: at velocity 10 the bus brakes once d is below 11. A
    // true TouchingCrossWalk(d) overrides both the distance and the obstacle test, keeping the bus
    // moving.
    if ((d >= velocity + 1 && !seeObstacle) || TouchingCrossWalk(d)) {
        if (velocity < maxSpeed) velocity += acceleration * dt;
        // Makes the next braking start gently again.
        brakeTime = 0;
        if (vehicleLights) vehicleLights->ToggleBrake(false);
    } else {
        Brake();
    }
}

// The amount taken off grows with each call: if brakeForce times the frame time is 0.1, successive
// calls remove 0.1, 0.2 and 0.3. Below 1 the speed snaps to zero and the build-up is reset.
void BusHandler::Brake() {
    if (vehicleLights) vehicleLights->ToggleBrake(true);
    brakeTime += brakeForce * eng::Time::deltaTime();
    velocity -= brakeTime;
    if (velocity < 1) {
        velocity = 0;
        brakeTime = 0;
        // An obstacle can also halt the bus far from its target, so that halt must not count as
        // arrival. The time test keeps the wait at the stop from triggering the next leg early.
        if (!seeObstacle && eng::Time::timeSinceLevelLoad() > lastBusStopTime) HandleWayPoints();
    }
}

void BusHandler::MoveBus() {
    if (!body) return;
    const float step = velocity * eng::Time::deltaTime();
    body->transform().setPosition(body->transform().position() + glm::vec3(0, 0, -step));
    // Turning by the distance moved keeps the wheels still while the bus stands.
    for (auto& wheel : wheels)
        if (wheel) wheel->transform().rotate(glm::vec3(0, 1, 0), -100.0f * step, true);
}

void BusHandler::HandleWayPoints() {
    // First arrival: seats are filled and the target moves to end, so the next arrival falls
    // through to the hiding part below.
    if (HeadingToStop()) {
        for (int i = 0; i < static_cast<int>(spawnedNpcs.size()); ++i)
            SpawnNpc(i);
        targetStop = end;
        lastBusStopTime = eng::Time::timeSinceLevelLoad() + waitTimeAfterBusStop;
        return;
    }
    SwitchState(false);
    // Later buildings bring customers at their own pace.
    const int current = DataHandler::data ? DataHandler::data->currentDealership : 1;
    if (current > 1 && DealershipModelHandler::SINGLETON) {
        const auto& buildings = DealershipModelHandler::SINGLETON->availableDealerships;
        // Dealership 2 uses entry 0, dealership 3 entry 1. Dealership 1, or a number beyond the
        // list, leaves the interval unchanged.
        if (static_cast<size_t>(current - 2) < buildings.size())
            comeIntervalSeconds = buildings[static_cast<size_t>(current - 2)].busWaitTime;
    }
    // The name must match the one ResetBusLogics cancels.
    invoke("GotoBusStop", static_cast<float>(comeIntervalSeconds), [this] { GotoBusStop(); });
}

void BusHandler::SpawnNpc(int index) {
    if (index < 0 || index >= static_cast<int>(spawnedNpcs.size())) return;
    auto& seat = spawnedNpcs[static_cast<size_t>(index)];
    if (seat) {
        NpcHandler* npc = seat->getComponent<NpcHandler>();
        // A customer not yet ready to leave keeps the seat, so a visit may bring fewer newcomers
        // than there are seats.
        if (npc && !npc->IsReadyToTakeTheBus()) return;
        eng::destroy(seat.get());
    }
    // Freed before the draw, so the departing customer's prefab can be chosen again and the search
    // has a free entry to find.
    spawnedNpcIndexs[static_cast<size_t>(index)] = -1;
    SpawnNpcAtIndex(index);
}

void BusHandler::SpawnNpcAtIndex(int index) {
    if (npcPrefabs.empty()) return;
    const int t = GetRandomNpcIndexNotSpawned();
    spawnedNpcIndexs[static_cast<size_t>(index)] = t;
    const glm::vec3 at = busExit ? busExit->transform().position() : transform().position();
    eng::GameObject* npc = eng::instantiate(npcPrefabs[static_cast<size_t>(t)], at, glm::quat(1, 0, 0, 0));
    spawnedNpcs[static_cast<size_t>(index)] = npc;
    if (auto* clothes = npc->getComponent<ColorRandomizer>()) clothes->RandomizeMeshesColors();
    if (auto* handler = npc->getComponent<NpcHandler>()) {
        if (busStop && busStop->transform().childCount() > 0)
            handler->busStopMarker = busStop->transform().getChild(0)->gameObject();
        // The customer is given its seat number as target, the same index used in both seat lists.
        handler->SetTarget(index);
    }
}

// Draws a prefab at random and steps forward past those in use, wrapping at the end: with 4
// prefabs, 2 and 3 taken and a draw of 2, the result is 0. The prefab list must not be empty.
int BusHandler::GetRandomNpcIndexNotSpawned() const {
    const int n = static_cast<int>(npcPrefabs.size());
    int t = eng::Random::range(0, n);
    // With more seats than prefabs every prefab may be in use and the loop would never end, so
    // repeats are allowed. Otherwise the seat just freed guarantees an unused one.
    if (static_cast<int>(spawnedNpcIndexs.size()) > n) return t;
    while (IsNpcSpawned(t))
        t = (t + 1) % n;
    return t;
}

bool BusHandler::IsNpcSpawned(int index) const {
    return std::find(spawnedNpcIndexs.begin(), spawnedNpcIndexs.end(), index) != spawnedNpcIndexs.end();
}
