#include "game/traffic/AICarSignals.h"

#include "engine/scene/Time.h"
#include "game/driving/VehicleControl.h"
#include "game/traffic/AICarManager.h"
#include "game/traffic/AIPathFollower.h"
#include "game/driving/VehicleLights.h"

void AICarSignals::update() {
    if (!driver || !lights || !driver->vehicleControl) return;
    const VehicleControl& vc = *driver->vehicleControl;
    const float now = eng::Time::timeSinceLevelLoad();
    const bool pulledOver = follower && follower->pulledOver;
    if (wasPulledOver_ && !pulledOver) pullOutUntil_ = now + pullOutTime;
    wasPulledOver_ = pulledOver;
    const bool moving = vc.speed_KM_H > 3;
    const bool right = pulledOver || (moving && vc.steer > turnSteer);
    const bool left = !right && (now < pullOutUntil_ || (moving && vc.steer < -turnSteer));
    lights->ToggleBrake(vc.brake || vc.accel < 0);
    lights->ToggleLeftBlinker(left);
    lights->ToggleRightBlinker(right);
}
