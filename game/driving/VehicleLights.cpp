/*
 * Switches brake lamps and blinkers by activating their objects. Brake requests pass a time gate,
 * while blinker requests record the wanted side and let HandleInvokes() start or cancel the
 * repeating UpdateBlinkers().
 */
#include "game/driving/VehicleLights.h"

#include "engine/scene/GameObject.h"
#include "engine/scene/Time.h"

void VehicleLights::start() {
    // Opens the gate so the switch-off below gets through; lastBrakeTime then holds the moment the
    // gate reopens, not the last change.
    lastBrakeTime = -999;
    ToggleBrake(false);
    leftSteer = false;
    HandleInvokes(false);
    rightSteer = false;
    HandleInvokes(false);
}

void VehicleLights::ToggleBrake(bool active) {
    const float now = eng::Time::timeSinceLevelLoad();
    if (now <= lastBrakeTime) return;
    if (brakeLights) brakeLights->setActive(active);
    lastBrakeTime = now + brakeChangeDelay;
}

void VehicleLights::ToggleLeftBlinker(bool active) {
    leftSteer = active;
    HandleInvokes(active);
}

void VehicleLights::ToggleRightBlinker(bool active) {
    rightSteer = active;
    HandleInvokes(active);
}

void VehicleLights::HandleInvokes(bool activate) {
    const bool running = isInvoking("UpdateBlinkers");
    if (running && !activate) {
        // The lamps stay as they are; the next request that wants one restarts the cycle.
        cancelInvoke("UpdateBlinkers");
    } else if (!running && activate) {
        invokeRepeating("UpdateBlinkers", blinkSpeed, blinkSpeed, [this] { UpdateBlinkers(); });
    } else if (!running && !activate) {
        // No cycle is running, so one pass is made at once; it darkens an unwanted lamp that a
        // cancelled cycle left lit.
        UpdateBlinkers();
    }
}

void VehicleLights::UpdateBlinkers() {
    auto blink = [](const eng::Ref<eng::GameObject>& lamp, bool wanted) {
        if (lamp) lamp->setActive(wanted && !lamp->activeSelf());
    };
    blink(blinkerLeft, leftSteer);
    blink(blinkerRight, rightSteer);
}
