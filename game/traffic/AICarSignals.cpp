/*
 * Each update works out the blinker afresh from the steering and the follower's pulled-over flag;
 * only that flag's last value and the end of the pull-out signal carry over.
 */
#include "game/traffic/AICarSignals.h"

#include "engine/scene/Time.h"
#include "game/driving/VehicleControl.h"
#include "game/traffic/AICarManager.h"
#include "game/traffic/AIPathFollower.h"

void AICarSignals::update() {
    if (!driver || !driver->vehicleControl) return;
    VehicleControl& vc = *driver->vehicleControl;
    const float now = eng::Time::timeSinceLevelLoad();
    const bool pulledOver = follower && follower->pulledOver;
    // Only the step from pulled over to driving starts the timer.
    if (wasPulledOver_ && !pulledOver) pullOutUntil_ = now + pullOutTime;
    wasPulledOver_ = pulledOver;
    const bool moving = vc.speed_KM_H > 3;
    const bool right = pulledOver || (moving && vc.steer > turnSteer);
    const bool left = !right && (now < pullOutUntil_ || (moving && vc.steer < -turnSteer));
    vc.blinker = right  ? VehicleControl::Blinker::Right
                 : left ? VehicleControl::Blinker::Left
                        : VehicleControl::Blinker::Off;
}
