/*
 * Moves the player on foot, passes input to the car while driving, and switches between the two.
 * Each update takes one path: feed the car and the chase camera, wait out the look at the
 * dealership, or walk with gravity, sounds, animation and the camera at the neck. Input comes from
 * InputHandler's fields and its four events, and the driving state and car range are pushed back
 * to it every update and at once on entering or leaving. leaveCar ends driving both after a normal
 * exit and when the car has disappeared.
 */
#include "game/driving/PlayerController.h"

#include "engine/audio/AudioSource.h"
#include "engine/math/Random.h"
#include "engine/physics/CharacterController.h"
#include "engine/physics/Physics.h"
#include "engine/render/Camera.h"
#include "engine/scene/Animator.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Prefab.h"
#include "engine/scene/Time.h"
#include "game/core/MessageHandler.h"
#include "game/core/SoundHandler.h"
#include "game/driving/InputHandler.h"
#include "game/driving/VehicleCamera.h"
#include "game/driving/VehicleControl.h"

#include <algorithm>
#include <cmath>

eng::Ref<PlayerController> PlayerController::SINGLETON;

namespace {
constexpr const char* kSpeed = "Speed";
constexpr const char* kGrounded = "Grounded";
constexpr const char* kJump = "Jump";
constexpr const char* kFreeFall = "FreeFall";
constexpr const char* kMotionSpeed = "MotionSpeed";
// Serves both as the length of the clearance ray and as the distance from the car at which the
// player is set down, so the checked space and the exit spot match.
constexpr float kExitReach = 2.0f;
} // namespace

void PlayerController::awake() {
    SINGLETON = this;
}

void PlayerController::onDestroy() {
    // If another controller has since taken the place in awake, its registration must survive this
    // one's destruction.
    if (SINGLETON.get() == this) {
        SINGLETON.reset();
    }
    // Mirrors the four add calls in start. A listener left behind would be called on a destroyed
    // object.
    if (InputHandler* in = input.get()) {
        in->OnSprintStart.remove(this, &PlayerController::OnSprintStartListener);
        in->OnSprintEnd.remove(this, &PlayerController::OnSprintEndListener);
        in->OnDriveRequest.remove(this, &PlayerController::OnDriveListener);
        in->OnJump.remove(this, &PlayerController::OnJumpListener);
    }
}

void PlayerController::start() {
    if (InputHandler* in = input.get()) in->DisableCarUI();
    if (eng::Animator* a = animator.get()) {
        a->setFloat(kSpeed, 0);
        a->setBool(kGrounded, true);
        a->setBool(kJump, false);
        a->setBool(kFreeFall, false);
        a->setFloat(kMotionSpeed, 0);
    }
    moveSpeed = walkSpeed;
    if (InputHandler* in = input.get()) {
        in->OnSprintStart.add(this, &PlayerController::OnSprintStartListener);
        in->OnSprintEnd.add(this, &PlayerController::OnSprintEndListener);
        in->OnDriveRequest.add(this, &PlayerController::OnDriveListener);
        in->OnJump.add(this, &PlayerController::OnJumpListener);
    }
    animateLookDuration = 5;
    if (eng::Camera* cam = eng::Camera::main()) cameraT = cam->gameObject();
    // Despite the name this is an upward speed, which OnJumpListener puts into characterGravity.y.
    // A JumpHeight of 2 and a characterMass of 8 give 4.
    jumpFinalHeight = std::sqrt(JumpHeight * characterMass);
    personalCarCameraHandler = getComponent<VehicleCamera>();
    PushStateToInput();
}

// Returns one shared hold for all callers. It looks up SINGLETON each time it is asked, so it
// follows a replaced controller and reports false when there is none.
std::shared_ptr<const MessageHold> PlayerController::LookAtDealershipHold() {
    struct WhileLooking final : MessageHold {
        bool Holding() const override { return SINGLETON && SINGLETON->animateLookAtDealership; }
    };
    static const auto hold = std::make_shared<const WhileLooking>();
    return hold;
}

void PlayerController::update() {
    updateMovement();
    // updateMovement has several early returns; pushing from here covers them all.
    PushStateToInput();
}

void PlayerController::PushStateToInput() {
    if (InputHandler* in = input.get()) in->SetPlayerState(isDriving, CarIsInRange());
}

void PlayerController::updateMovement() {
    InputHandler* in = input.get();
    if (isDriving) {
        VehicleControl* car = personalCar.get();
        if (!car) {
            // The car went away under the driver (a test drive ended): stand up where it was.
            leaveCar();
            return;
        }
        if (in) {
            car->SetSteer(in->move.x);
            car->SetAccelleration(in->move.y);
            car->SetBrake(in->handBrake);
            car->SetShift(in->boost);
        }
        if (VehicleCamera* chase = personalCarCameraHandler.get()) chase->UpdateCamera();
        return;
    }
    // Gravity, walking and the camera update all stop here, so the camera stays where
    // AnimateLookingAtDealership put it.
    if (animateLookAtDealership) return;

    const float now = eng::Time::timeSinceLevelLoad();
    const float dt = eng::Time::deltaTime();
    eng::CharacterController* cc = controller.get();
    eng::Animator* anim = animator.get();
    const bool grounded = cc && cc->isGrounded();

    // A jump sets the vertical speed to exactly jumpFinalHeight, so equality marks a jump just
    // ordered while the body still touches the ground. That frame must take the airborne branch,
    // because the grounded one would clear the Jump flag before take-off.
    if (grounded && characterGravity.y != jumpFinalHeight) {
        // A point in time, moved forward on every grounded frame. With a fallDelay of 0.15,
        // FreeFall starts only after 0.15 s without ground, so small steps do not trigger it.
        fallTimeoutDelta = now + fallDelay;
        if (anim) anim->setBool(kGrounded, true);
        // A small constant downward speed presses the body to the ground and keeps fall speed from
        // building up while it stands.
        if (!(anim && anim->getBool(kJump))) characterGravity.y = -1.0f;
        // The landing sound depends on FreeFall having been set, so a drop shorter than fallDelay
        // is silent.
        if (anim && anim->getBool(kFreeFall)) {
            anim->setBool(kFreeFall, false);
            if (eng::AudioSource* s = jumpAndFallSource.get()) {
                s->setPitch(eng::Random::range(1.0f, 1.15f));
                if (SoundHandler::SINGLETON) s->playOneShot(SoundHandler::SINGLETON->fallSoundClip);
            }
        }
        if (anim) anim->setBool(kJump, false);
    } else {
        if (anim) anim->setBool(kGrounded, false);
        if (eng::AudioSource* w = walkSource.get()) w->stop();
        if (now >= fallTimeoutDelta && anim) anim->setBool(kFreeFall, true);
        // characterGravity.y is a velocity: this adds acceleration times dt, and the move below
        // multiplies by dt again. With characterMass 2 and dt 0.02 it falls by about 0.39 per
        // frame.
        characterGravity.y += characterMass * -9.81f * dt;
    }

    eng::Transform& t = transform();
    const glm::vec3 euler = t.localEulerAngles();
    // The heading is set before the direction is built, since right() and forward() below must
    // already follow the new look angle.
    t.setLocalEulerAngles({euler.x, in ? in->mouseX : euler.y, euler.z});

    const glm::vec2 mv = in ? in->move : glm::vec2(0.0f);
    glm::vec3 dir = mv.x * t.right() + mv.y * t.forward();
    const float len = glm::length(dir);
    // Normalising makes a diagonal no faster than straight walking, and a half-tilted stick walks
    // at full moveSpeed. Near-zero input becomes zero instead of being divided by a tiny length.
    dir = len > 0.00001f ? dir / len : glm::vec3(0.0f);
    moveDirection = dir * moveSpeed * dt;
    if (cc) cc->move(moveDirection + characterGravity * dt);

    float target = 0;
    if (glm::dot(moveDirection, moveDirection) < 1e-10f) {
        AnimateWalk(false);
    } else {
        AnimateWalk(true);
        target = moveSpeed * 0.5f;
    }
    // Closes a share of the gap each frame: at rate 10 and dt 0.02 that is 20 percent. The clamp
    // keeps a long frame from overshooting the target.
    animationBlend += (target - animationBlend) *
                      std::clamp(dt * static_cast<float>(AnimationsSpeedChangeRate), 0.0f, 1.0f);
    if (anim) {
        anim->setFloat(kSpeed, animationBlend);
        anim->setFloat(kMotionSpeed, animationBlend * 0.5f);
    }
    // Runs after the move so that the camera follows the neck's new position.
    UpdateCameraToPlayerPos();
}

void PlayerController::AnimateWalk(bool animate) {
    eng::AudioSource* w = walkSource.get();
    eng::CharacterController* cc = controller.get();
    // Returning when the source is already in the wanted state keeps the step sound from
    // restarting every frame. In the air nothing happens here, as updateMovement stops the sound
    // itself.
    if (!w || w->isPlaying() == animate || !cc || !cc->isGrounded()) return;
    if (!animate) {
        w->stop();
        return;
    }
    // The pitch rises with speed: moveSpeed 3 gives 0.9 to 1.05, and 6 gives 1.8 to 2.1.
    w->setPitch(eng::Random::range(moveSpeed * 0.3f, moveSpeed * 0.35f));
    w->play();
}

void PlayerController::UpdateCameraToPlayerPos() {
    eng::GameObject* cam = cameraT.get();
    eng::GameObject* n = neck.get();
    if (!cam || !n) return;
    eng::Transform& ct = cam->transform();
    const float pitch = input ? input->mouseY : 0.0f;
    // Pitch comes from the look input and yaw from the body, which already faces mouseX while
    // walking; the camera's own roll is kept.
    ct.setLocalEulerAngles({pitch, transform().eulerAngles().y, ct.localEulerAngles().z});
    const eng::Transform& nt = n->transform();
    const glm::vec3 head = nt.position();
    // The offset's components do not follow the usual axes: z goes up from the neck, x goes
    // forward and y goes to the left.
    const glm::vec3 wanted =
        head + nt.up() * cameraOffset.z + nt.forward() * cameraOffset.x - nt.right() * cameraOffset.y;
    const glm::vec3 at = PullCameraIn(head, wanted);
    ct.setPosition(at);
    // The figure is hidden when a wall pushes the camera too close to the head. While driving it
    // is hidden for another reason, and the distance must not bring it back.
    if (!isDriving) showModel(glm::distance(at, head) >= hideFigureWithin);
}

// A sphere as wide as the near plane's corner keeps the view from cutting into the wall.
glm::vec3 PlayerController::PullCameraIn(glm::vec3 head, glm::vec3 wanted) const {
    const glm::vec3 offset = wanted - head;
    const float reach = glm::length(offset);
    // With almost no offset there is no direction to sweep, and the division below would fail.
    if (reach < 1e-4f) return wanted;
    const glm::vec3 dir = offset / reach;
    eng::RaycastHit hit;
    if (!eng::Physics::sphereCast(head, cameraRadius, dir, hit, reach, cameraBlockMask)) return wanted;
    // A hit at 1.5 with a margin of 0.1 puts the camera 1.4 from the head. The floor of 0 keeps a
    // very near wall from pushing it out on the opposite side.
    return head + dir * std::max(hit.distance - cameraWallMargin, 0.0f);
}

void PlayerController::OnSprintStartListener() {
    moveSpeed = sprintSpeed;
    // Stopping the sound lets AnimateWalk start it again with a pitch that suits the new speed.
    if (walkSource) walkSource->stop();
}

void PlayerController::OnSprintEndListener() {
    moveSpeed = walkSpeed;
    if (walkSource) walkSource->stop();
}

void PlayerController::OnJumpListener() {
    const float now = eng::Time::timeSinceLevelLoad();
    // jumpTimeoutDelta is the earliest time for the next jump: with a jumpDelay of 0.5, a jump at
    // 10.0 blocks others until 10.5.
    if (now < jumpTimeoutDelta) return;
    characterGravity.y = jumpFinalHeight;
    jumpTimeoutDelta = now + jumpDelay;
    if (eng::AudioSource* s = jumpAndFallSource.get()) {
        s->setPitch(eng::Random::range(1.0f, 1.15f));
        if (SoundHandler::SINGLETON) s->playOneShot(SoundHandler::SINGLETON->jumpSoundClip);
    }
    if (animator) animator->setBool(kJump, true);
}

bool PlayerController::CarIsInRange() const {
    eng::GameObject* car = personalCarTransform.get();
    // Both references are needed: a car object without a VehicleControl is stored by
    // UpdatePersonalCar but cannot be entered.
    if (!personalCar) return false;
    if (!car) return false;
    return glm::distance(transform().position(), car->transform().position()) < minDistanceForEnteringInCar;
}

bool PlayerController::PointIsFree(glm::vec3 origin, glm::vec3 direction) {
    return !eng::Physics::raycast(origin, direction, kExitReach);
}

glm::vec3 PlayerController::FindExitPosition(glm::vec3 roofPoint, glm::vec3 carRight, glm::vec3 carForward,
                                             glm::vec3 carUp, glm::vec3 carRoot, glm::vec3 fallback) {
    // The order is the preference: left, right, front, back, then above. The rays start at the
    // roof point, but the exit spot is measured from the car's root.
    const glm::vec3 sides[] = {-carRight, carRight, carForward, -carForward, carUp};
    for (const glm::vec3& d : sides)
        if (PointIsFree(roofPoint, d)) return carRoot + kExitReach * d;
    return fallback;
}

void PlayerController::showModel(bool on) {
    eng::Transform& t = transform();
    if (t.childCount() == 0) return;
    // The visible figure has to be the first child; reordering the children would switch something
    // else on and off.
    eng::GameObject* model = t.getChild(0)->gameObject();
    if (model->activeSelf() != on) model->setActive(on);
}

void PlayerController::OnDriveListener() {
    if (!isDriving) {
        VehicleControl* car = personalCar.get();
        if (!car) return; // the enter button only shows near a car; a stray key press lands here
        car->EnterInCar();
        // Set before the push, because PushStateToInput reads it.
        isDriving = true;
        PushStateToInput();
        if (input) input->EnableCarUI();
        if (controller) controller->setEnabled(false);
        showModel(false);
        return;
    }
    if (VehicleControl* car = personalCar.get()) {
        car->ExitOfCar();
        const eng::Transform& root = car->transform();
        eng::GameObject* roof = car->carSetting.roofPoint.get();
        const eng::Transform& r = roof ? roof->transform() : root;
        // The position changes before leaveCar switches the character controller on, so the body
        // becomes solid at the exit spot. If every direction is blocked, the player stays at the
        // current position.
        transform().setPosition(FindExitPosition(r.position(), r.right(), r.forward(), r.up(),
                                                 root.position(), transform().position()));
    }
    leaveCar();
}

// Back on foot: the walking controls, the camera behind the neck, the body solid again.
void PlayerController::leaveCar() {
    // Cleared first, since both the push and the camera update below read it.
    isDriving = false;
    PushStateToInput();
    if (input) input->DisableCarUI();
    UpdateCameraToPlayerPos();
    if (controller) controller->setEnabled(true);
    // Comes after the camera update, which may just have hidden the figure; the next walking
    // update decides by distance again.
    showModel(true);
}

void PlayerController::UpdatePersonalCar(eng::GameObject* car) {
    if (!car) return;
    VehicleControl* vc = car->getComponent<VehicleControl>();
    personalCar = vc;
    personalCarTransform = car;
    PushStateToInput();
    if (VehicleCamera* chase = personalCarCameraHandler.get()) {
        chase->carTarget = car;
        // Cleared first so that a car without switch views does not inherit the previous car's
        // view point.
        chase->cameraViewPoint = nullptr;
        if (vc && !vc->carSetting.cameraSwitchView.empty())
            chase->cameraViewPoint = vc->carSetting.cameraSwitchView.front();
        chase->carScript = vc;
    }
}

void PlayerController::DestroyPersonalCar() {
    if (VehicleControl* vc = personalCar.get()) vc->setEnabled(false);
    if (eng::GameObject* car = personalCarTransform.get()) eng::destroy(car);
    // With the references empty CarIsInRange turns false, and a player who is still driving is
    // stood up by the next updateMovement.
    personalCar.reset();
    personalCarTransform.reset();
}

void PlayerController::AnimateLookingAtDealership(eng::GameObject* targetPosAndRot) {
    // Set even without a target, so the player is held still for the full time in that case too.
    animateLookAtDealership = true;
    if (eng::GameObject* cam = cameraT.get(); cam && targetPosAndRot)
        cam->transform().setPositionAndRotation(targetPosAndRot->transform().position(),
                                                targetPosAndRot->transform().rotation());
    invoke("ResetLookingAtDealership", static_cast<float>(animateLookDuration),
           [this] { ResetLookingAtDealership(); });
}

void PlayerController::ResetLookingAtDealership() {
    // On foot, the next updateMovement takes the camera back to the neck.
    animateLookAtDealership = false;
}
