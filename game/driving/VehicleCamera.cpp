/*
 * Places the main camera behind the car each time UpdateCamera is called. It eases the angles
 * toward the car's, shortens the reach when something blocks the view, then adds a forward offset
 * that grows while the camera touches geometry. The damping velocities and that offset carry over
 * between calls.
 */
#include "game/driving/VehicleCamera.h"

#include "engine/math/Mathf.h"
#include "engine/math/Rotation.h"
#include "engine/render/Camera.h"
#include "engine/scene/Time.h"
#include "game/driving/VehicleControl.h"

#include <algorithm>

void VehicleCamera::start() {
    mainCamera = eng::Camera::main();
}

// Speed 100 gives 70 degrees; the result stays at 60 for zero or below and reaches its limit of 90
// at speed 300.
float VehicleCamera::FieldOfViewForSpeed(float speed) {
    return std::clamp(speed / 10 + 60, 60.0f, 90.0f);
}

void VehicleCamera::UpdateCamera() {
    eng::Camera* cam = mainCamera.get();
    eng::GameObject* car = carTarget.get();
    if (!cam || !car) return;
    const float carSpeed = carScript ? carScript->speed : 0.0f;
    const float dt = eng::Time::deltaTime();
    cam->fieldOfView = FieldOfViewForSpeed(carSpeed);

    eng::Transform& ct = cam->transform();
    const glm::vec3 camEuler = ct.eulerAngles();
    const glm::vec3 carEuler = car->transform().eulerAngles();
    const float infinite = eng::math::kInfinity;
    // smoothDampAngle goes the shortest way round (350 -> 10 turns +20).
    const float pitch =
        eng::math::smoothDampAngle(camEuler.x, carEuler.x + Angle, xVelocity, smooth, infinite, dt);
    const float heading = eng::math::smoothDampAngle(camEuler.y, carEuler.y, yVelocity, smooth, infinite, dt);
    // Roll is fixed at zero, so the horizon stays level when the car leans.
    const glm::quat rot = eng::math::quatFromEuler({pitch, heading, 0});
    ct.setRotation(rot);

    const glm::vec3 back = rot * glm::vec3(0, 0, -1);
    const glm::vec3 look = car->transform().position() + glm::vec3(0, height, 0);
    const float reach = AdjustLineOfSight(look, back);
    // This must precede setPosition: it tests where the camera stood before this move and updates
    // the offset used in the next line.
    PreventCameraClipping();
    ct.setPosition(look + back * reach + car->transform().forward() * targetFrontOffset);
}

float VehicleCamera::AdjustLineOfSight(glm::vec3 target, glm::vec3 direction) const {
    eng::RaycastHit hit;
    if (eng::Physics::raycast(target, direction, hit, distance, lineOfSightMask)) return hit.distance;
    return distance;
}

void VehicleCamera::PreventCameraClipping() {
    eng::Camera* cam = mainCamera.get();
    eng::GameObject* car = carTarget.get();
    if (!cam || !car) return;
    const float carSpeed = carScript ? carScript->speed : 0.0f;
    // The step grows with speed: at 20 and a 0.02 s frame it is 0.42. The added 1 keeps the camera
    // moving when the car stands still.
    const float s = eng::Time::deltaTime() * (carSpeed + 1);
    const glm::vec3 pos = cam->transform().position();
    if (eng::Physics::checkSphere(pos, 0.1f, eng::Physics::kAllLayers)) {
        targetFrontOffset += s;
    } else if (targetFrontOffset > 0 && !eng::Physics::checkSphere(pos - car->transform().forward() * s, 0.1f,
                                                                   eng::Physics::kAllLayers)) {
        targetFrontOffset -= s;
    }
}
