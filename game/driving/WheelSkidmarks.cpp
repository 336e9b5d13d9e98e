/*
 * Each physics step reads the wheel's sideways slip and either extends the current skid strip or
 * ends it, with lastSkidmark carrying the strip from step to step.
 */
#include "game/driving/WheelSkidmarks.h"

#include "engine/physics/Rigidbody.h"
#include "engine/scene/Log.h"
#include "engine/scene/Runtime.h"
#include "engine/scene/Time.h"
#include "game/driving/Skidmarks.h"

#include <cmath>

void WheelSkidmarks::start() {
    skidCaller = transform().root()->gameObject();
    wheel_col = getComponent<eng::WheelCollider>();
    if (!skidmarks) skidmarks = eng::Runtime::get().findObjectOfType<Skidmarks>();
    if (!skidmarks) eng::logInfo("No skidmarks object found. Skidmarks will not be drawn");
}

void WheelSkidmarks::fixedUpdate() {
    if (!skidmarks || !wheel_col) return;
    eng::WheelHit hit;
    const bool grounded = wheel_col->getGroundHit(hit);
    const float slip = grounded ? std::fabs(hit.sidewaysSlip) : 0.0f;
    if (slip <= startSlipValue) {
        lastSkidmark = -1; // the strip ends
        return;
    }
    glm::vec3 velocity(0.0f);
    if (eng::Rigidbody* rb = wheel_col->attachedRigidbody()) velocity = rb->velocity();
    // The point is placed two steps ahead along the velocity: 20 units/s at a 0.02 s step shifts
    // it 0.8. The returned index links the next point to this one.
    lastSkidmark = skidmarks->AddSkidMark(hit.point + velocity * 2.0f * eng::Time::fixedDeltaTime(),
                                          hit.normal, slip * 0.5f, lastSkidmark);
}
