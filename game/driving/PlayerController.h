#pragma once
// The player's third-person figure: walks and sprints on a character controller
// under its own gravity, jumps, plays footsteps and jump/landing sounds, feeds the
// figure's animation parameters, keeps the main camera behind its neck while
// walking, and gets in and out of the personal car. While driving it hands the
// input to the car and lets the chase camera place the main camera.
#include "engine/physics/Physics.h"
#include "engine/scene/Component.h"
#include "engine/scene/Object.h"

#include <cstdint>
#include <glm/glm.hpp>
#include <memory>

namespace eng {
class Animator;
class AudioSource;
class CharacterController;
class GameObject;
} // namespace eng
class InputHandler;
class MessageHold;
class VehicleControl;
class VehicleCamera;

class PlayerController : public eng::Component {
  public:
    /// The one player of the game scene (empty when there is none).
    static eng::Ref<PlayerController> SINGLETON;
    /// Holds the message panels back while the camera shows a new building (any player character).
    static std::shared_ptr<const MessageHold> LookAtDealershipHold();

    eng::Ref<eng::GameObject> neck;    ///< camera anchor on the figure
    eng::Ref<eng::GameObject> cameraT; ///< the main camera's object, taken at start
    eng::Ref<eng::Animator> animator;
    eng::Ref<InputHandler> input;
    eng::Ref<eng::AudioSource> walkSource;
    eng::Ref<eng::AudioSource> jumpAndFallSource;
    eng::Ref<eng::CharacterController> controller;

    float walkSpeed = 2.0f;   ///< m/s
    float sprintSpeed = 5.5f; ///< m/s
    float moveSpeed = 2.0f;   ///< the current one of the two
    // About a metre high and 0.85 s in the air: v = sqrt(21 x 1.15) = 4.9 m/s under 11.3 m/s^2.
    float JumpHeight = 21.0f;
    float characterMass = 1.15f; ///< gravity is characterMass x 9.81 m/s^2
    float jumpFinalHeight = 0;   ///< initial upward speed of a jump, sqrt(JumpHeight x characterMass)
    float jumpDelay = 0.9f;  ///< s between two jumps; longer than the airtime, so no jump starts in the air
    float fallDelay = 0.25f; ///< s in the air before the figure counts as falling
    /// Camera position from the neck: x along its forward axis, y along its left, z along its up.
    glm::vec3 cameraOffset{-4.0f, -0.6f, 0.85f};
    /// The walking camera keeps this far (m) from what stands between it and the head.
    float cameraRadius = 0.35f;
    float cameraWallMargin = 0.05f;
    /// The figure is hidden while a wall pulls the camera closer than this (m) to the head,
    /// where the view would show the inside of its head and shoulders.
    float hideFigureWithin = 0.6f;
    std::uint32_t cameraBlockMask = eng::Physics::kDefaultRaycastLayers;
    glm::vec3 moveDirection{0.0f};
    glm::vec3 characterGravity{0.0f}; ///< only y is used: vertical speed, m/s
    float animationBlend = 0;
    int AnimationsSpeedChangeRate = 10;
    float fallTimeoutDelta = 0;  ///< seconds since the scene loaded
    float jumpTimeoutDelta = 0;  ///< seconds since the scene loaded
    int animateLookDuration = 5; ///< s
    bool animateLookAtDealership = false;
    bool isDriving = false;

    eng::Ref<VehicleControl> personalCar;
    eng::Ref<eng::GameObject> personalCarTransform;
    eng::Ref<VehicleCamera> personalCarCameraHandler;
    float minDistanceForEnteringInCar = 3.5f; ///< m

    void awake() override;
    void start() override;
    void update() override;
    void onDestroy() override;

    bool IsDriving() const { return isDriving; }
    bool IsAnimatingEvent() const { return animateLookAtDealership; }
    eng::GameObject* GetTransform() const { return gameObject(); }
    /// A personal car exists and is closer than minDistanceForEnteringInCar.
    bool CarIsInRange() const;
    /// Makes `car` the personal car and points the chase camera at it.
    void UpdatePersonalCar(eng::GameObject* car);
    /// Removes the personal car (stopped first); the references read empty afterwards.
    void DestroyPersonalCar();
    /// Puts the main camera on `targetPosAndRot` and freezes the figure for animateLookDuration s.
    void AnimateLookingAtDealership(eng::GameObject* targetPosAndRot);
    void ResetLookingAtDealership();

    void OnDriveListener();
    void OnSprintStartListener();
    void OnSprintEndListener();
    void OnJumpListener();

    /// True when a 2 m ray from origin along direction hits nothing.
    static bool PointIsFree(glm::vec3 origin, glm::vec3 direction);
    /// Where the player gets out: the car's root + 2 m toward the first free side of the
    /// roof point (left, right, forward, back, up); `fallback` when all five are blocked.
    static glm::vec3 FindExitPosition(glm::vec3 roofPoint, glm::vec3 carRight, glm::vec3 carForward,
                                      glm::vec3 carUp, glm::vec3 carRoot, glm::vec3 fallback);
    void UpdateCameraToPlayerPos();
    /// `wanted`, or the nearest point toward `head` with nothing between them.
    glm::vec3 PullCameraIn(glm::vec3 head, glm::vec3 wanted) const;

  private:
    void AnimateWalk(bool animate);
    void showModel(bool on);
    void leaveCar();
    void updateMovement();
    /// Tells the input whether the player drives and whether the car is in reach.
    void PushStateToInput();
};
