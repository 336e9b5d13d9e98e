#pragma once
// The chase camera of the personal car. The player calls UpdateCamera() once per
// frame while driving; it places the main camera behind and above the car,
// follows the car's heading and pitch through a critically damped spring, widens
// the view with speed, pulls in when something blocks the line of sight and
// creeps forward while the camera itself is inside geometry.
#include "engine/physics/Physics.h"
#include "engine/scene/Component.h"
#include "engine/scene/GameObject.h"

#include "game/driving/DrivableCar.h"

#include <glm/glm.hpp>

#include <cstdint>

namespace eng {
class Camera;
}
class VehicleControl;

class VehicleCamera : public eng::Component {
  public:
    eng::Ref<eng::Camera> mainCamera; ///< taken when the scene starts
    eng::Ref<eng::GameObject> carTarget;
    eng::Ref<VehicleControl> carScript;
    eng::Ref<eng::GameObject> cameraViewPoint;  ///< kept for the car's views; not read here
    std::uint32_t playerContainerLayerMask = 0; ///< kept; not read here

    float smooth = 0.3f; ///< smoothing time of the angle spring, s
    float distance = 5;  ///< m behind the look point
    float height = 1;    ///< m of the look point above the car's origin
    float Angle = 20;    ///< degrees of extra downward pitch
    /// Drivable cars (their own layer) never block the view of themselves.
    std::uint32_t lineOfSightMask = eng::Physics::kDefaultRaycastLayers & ~(1u << kVehicleLayer);
    float xVelocity = 0;
    float yVelocity = 0;
    /// How far the camera has been pushed along the car's forward axis to leave geometry (m).
    float targetFrontOffset = 0;

    void start() override;

    /// One camera update; does nothing without a camera or a car.
    void UpdateCamera();
    /// Distance to the first hit of a ray from target along direction, at most `distance`.
    float AdjustLineOfSight(glm::vec3 target, glm::vec3 direction) const;
    void PreventCameraClipping();
    /// clamp(speed / 10 + 60, 60, 90) degrees.
    static float FieldOfViewForSpeed(float speed);
};
