/*
 * Turns the driver's steer, accel, brake and shift values into wheel forces, and the resulting
 * motion into sound and visuals. The work forms a loop: a physics step reads the wheel colliders'
 * rpm, derives engine speed and torque from it, and writes torques back that the next step's rpm
 * will reflect. start() must come first, because it finds the body and builds the wheel list the
 * rest walks through. Wheel contacts and the boost flag are left in members by the step, and the
 * frame update draws from them.
 */
#include "game/driving/VehicleControl.h"

#include "engine/math/Mathf.h"
#include "engine/math/Rotation.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Collision.h"
#include "engine/physics/Physics.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/WheelCollider.h"
#include "engine/render/ParticleSystem.h"
#include "engine/scene/Log.h"
#include "engine/scene/Time.h"
#include "game/driving/Skidmarks.h"
#include "game/driving/WheelSkidmarks.h"

#include <algorithm>
#include <cmath>

using eng::math::moveTowards;

namespace {

constexpr float kAirborneDownForce = 5000; // N per airborne wheel and step: keeps jumps short

// In this helper and the two after it an unset reference is skipped, so a car may leave sounds,
// lamps or the driver model unassigned.
void play(const eng::Ref<eng::AudioSource>& s) {
    if (s) s->play();
}
void stop(const eng::Ref<eng::AudioSource>& s) {
    if (s) s->stop();
}
void show(const eng::Ref<eng::GameObject>& go, bool on) {
    if (go) go->setActive(on);
}

} // namespace

void VehicleControl::start() {
    StopCar();
    // An automatic box has no neutral. With the default currentGear of 0 the car starts out in
    // reverse, and the first throttle makes ShiftAutomaticGears() select gear 1.
    if (carSetting.automaticGear) NeutralGear = false;

    root_ = transform().root()->gameObject();
    rigid_ = getComponent<eng::Rigidbody>();
    if (!rigid_) rigid_ = root_->getComponent<eng::Rigidbody>();
    if (!rigid_)
        eng::logWarning("VehicleControl: ", gameObject()->name(), " has no Rigidbody; it will not move");
    invokeRepeating("CheckIfCarIsFlipped", 5, 5, [this] { CheckIfCarIsFlipped(); });

    makeWheels();
    // The rest pose is saved once because UpdateSteeringWheel() adds the steering turn to it;
    // adding to the current pose instead would accumulate from frame to frame.
    if (carSetting.carSteer) steerCurAngle = carSetting.carSteer->transform().localEulerAngles();
}

// Adds one entry per position even when its visual is missing, so an index means the same wheel in
// wheels, wheelHit_ and Particle. A missing visual leaves the collider null, which the physics
// loops skip. Settings such as springs and maxSteerAngle are copied here, so changing them later
// does not alter these colliders or maxSteer.
void VehicleControl::makeWheels() {
    const ConnectWheel& cw = carWheels.wheels;
    const WheelSetting& ws = carWheels.setting;
    const eng::Ref<eng::GameObject> visual[4] = {cw.frontRight, cw.frontLeft, cw.backRight, cw.backLeft};
    wheels.clear();
    wheels.reserve(4);
    for (int i = 0; i < 4; ++i) {
        WheelComponent wc;
        const bool front = i < 2;
        wc.wheel = visual[i];
        wc.maxSteer = front ? carSetting.maxSteerAngle : 0.0f;
        wc.drive = front ? cw.frontWheelDrive : cw.backWheelDrive;
        if (visual[i]) {
            // The collider sits on its own object, at the visual's position but with the car's
            // rotation, so spinning and steering the visual wheel does not turn the collider with
            // it.
            auto* anchor = eng::GameObject::create(visual[i]->name(), &transform());
            anchor->setLayer(gameObject()->layer());
            anchor->transform().setPositionAndRotation(visual[i]->transform().position(),
                                                       transform().rotation());
            auto* col = anchor->addComponent<eng::WheelCollider>();
            col->setSuspensionDistance(ws.Distance);
            eng::JointSpring spring = col->suspensionSpring();
            spring.spring = carSetting.springs;
            spring.damper = carSetting.dampers;
            col->setSuspensionSpring(spring);
            col->setRadius(ws.Radius);
            col->setMass(ws.Weight);
            applyBaseFriction(*col);
            wc.collider = col;
            if (carParticles.skidmarks)
                anchor->addComponent<WheelSkidmarks>()->skidmarks = carParticles.skidmarks;
            // These heights are in the car's space, yet UpdateWheelVisuals() uses them as the
            // visual's local height, so the visual's parent has to share the car's frame.
            wc.startPos = anchor->transform().localPosition();
            wc.pos_y = wc.startPos.y;
        } else {
            eng::logWarning("VehicleControl: ", gameObject()->name(), " misses visual wheel ", i);
        }
        wheels.push_back(wc);
    }
}

// Changes only some fields of the curves and keeps the collider's other values. DriveWheels()
// later rewrites both stiffnesses, but the sideways asymptote set here stays in force.
void VehicleControl::applyBaseFriction(eng::WheelCollider& wc) const {
    eng::WheelFrictionCurve fwd = wc.forwardFriction();
    fwd.asymptoteValue = 5000;
    fwd.extremumSlip = 2;
    fwd.asymptoteSlip = 20;
    fwd.stiffness = carSetting.stiffness;
    wc.setForwardFriction(fwd);
    eng::WheelFrictionCurve side = wc.sidewaysFriction();
    side.asymptoteValue = 7500;
    side.asymptoteSlip = 2;
    side.stiffness = carSetting.stiffness;
    wc.setSidewaysFriction(side);
}

void VehicleControl::StartCar() {
    show(carSetting.driverModel, true);
    play(carSounds.HighEngine);
    play(carSounds.IdleEngine);
    play(carSounds.LowEngine);
    activeControl = true;
}

// Does not halt the car: clearing activeControl makes TakeDriverInput() zero the throttle, after
// which DriveWheels() applies the coasting brake. Brake, reverse and head lamps are put out here
// so they go dark even if no frame update follows; the blinkers are left alone.
void VehicleControl::StopCar() {
    show(carSetting.driverModel, false);
    stop(carSounds.HighEngine);
    stop(carSounds.IdleEngine);
    stop(carSounds.LowEngine);
    activeControl = false;
    for (auto& l : carLights.brakeLights)
        show(l, false);
    for (auto& l : carLights.reverseLights)
        show(l, false);
    for (auto& l : carLights.headLights)
        show(l, false);
}

// The limit is per call, not per second, so the steering rate follows the call rate: going from -1
// to 1 takes about 10 calls.
void VehicleControl::SetSteer(float target) {
    steer = moveTowards(steer, target, 0.2f);
}

// In a manual box gear 0 stands for both reverse and neutral, told apart by NeutralGear. From
// reverse, one call gives neutral and another, at least a second later, gives gear 1. An empty
// gear list makes last -1, so the call returns at once.
void VehicleControl::ShiftUp() {
    const float now = eng::Time::timeSinceLevelLoad();
    const auto last = static_cast<std::int32_t>(carSetting.gears.size()) - 1;
    if (now < shiftDelay || currentGear >= last) return;
    play(carSounds.switchGear);
    if (carSetting.automaticGear || currentGear != 0) {
        currentGear += 1;
    } else if (NeutralGear) {
        currentGear = 1;
        NeutralGear = false;
    } else {
        NeutralGear = true; // reverse -> neutral
    }
    shiftDelay = now + 1.0f;
    // MixEngineSound() takes 0.1 off this per step, so the engine keeps its coasting sound for
    // about 15 steps after the shift.
    shiftTime = 1.5f;
}

// minTime is compared with the time since loading, so it only holds back shifts early in the
// scene. The one-second up-shift delay is neither checked nor set here.
void VehicleControl::ShiftDown(float minTime) {
    if (eng::Time::timeSinceLevelLoad() < minTime) return;
    if (currentGear == 0 && !NeutralGear) return; // already in reverse
    play(carSounds.switchGear);
    if (carSetting.automaticGear) {
        // Gear 1 goes straight to 0, which is reverse, with no neutral between.
        currentGear -= 1;
    } else if (currentGear == 0) {
        NeutralGear = false; // neutral -> reverse
    } else if (currentGear == 1) {
        currentGear = 0;
        NeutralGear = true;
    } else {
        currentGear -= 1;
    }
    shiftTime = 2.0f;
}

// An index outside the list yields 0, hence no torque. Neutral still returns the reverse ratio; it
// is ApplyTorquesAndSteering() that withholds the torque then.
float VehicleControl::gearRatio() const {
    const auto& g = carSetting.gears;
    if (currentGear < 0 || currentGear >= static_cast<std::int32_t>(g.size())) return 0;
    return g[static_cast<size_t>(currentGear)];
}

// The order matters: gears need the fresh speed, RunEngine() needs the rpm sum of DriveWheels(),
// and the torques need the result of RunEngine().
void VehicleControl::fixedUpdate() {
    if (!rigid_) return;
    const float dt = eng::Time::fixedDeltaTime();
    MeasureSpeed();
    TakeDriverInput();
    // Runs before accel is negated for reverse, so that gear choice sees the driver's sign. The
    // negation changes the stored accel itself, so the driver has to write it again before each
    // step.
    ShiftAutomaticGears();
    // In reverse the back control drives and the forward control brakes.
    if (currentGear == 0 && !carSetting.gears.empty() && speed < carSetting.gears[0] * -10.0f) accel = -accel;
    // Moves a tenth of the way to the target per step: full throttle from 0 gives 550, then 1045,
    // approaching 5500. ApplyTorquesAndSteering() cuts the drive once a wheel reaches this rpm.
    wantedRPM = accel * 5500 * 0.1f + wantedRPM * 0.9f;
    DriveWheels(dt);
    RunEngine();
    ApplyTorquesAndSteering();
    MixEngineSound();
}

void VehicleControl::MeasureSpeed() {
    eng::Rigidbody* rb = rigid_.get();
    const float v = glm::length(rb->velocity());
    speed_KM_H = std::nearbyint(v * 3.6f);
    // At 10 m/s this is 27 while speed_KM_H is 36, so the two must not be mixed in comparisons.
    speed = v * 2.7f;
    // A sudden loss of speed is an impact: the tyres lose grip for a moment.
    if (speed < lastSpeed - 10 && slip < 10) slip = lastSpeed / 15;
    // Stored after the impact test, which needs the previous step's value: a fall from 60 to 40
    // sets slip to 60 / 15 = 4, and grip is divided by it.
    lastSpeed = speed;
    // Fades the effect of being hit: the largest value, 10, takes about 100 steps to reach 0.
    slip2 = moveTowards(slip2, 0, 0.1f);
    rb->setCenterOfMass(carSetting.shiftCentre);
}

void VehicleControl::TakeDriverInput() {
    // A stopped car takes no input; a car without a driven axle cannot pull.
    if (!activeControl) {
        accel = 0;
        brake = false;
        shift = false;
        steer = moveTowards(steer, 0, 0.2f);
    }
    // Negative accel is cleared too, so a car without a driven axle cannot brake through accel;
    // the hand-brake and the coasting brake remain.
    if (!carWheels.wheels.frontWheelDrive && !carWheels.wheels.backWheelDrive) accel = 0;
}

// Holding the back control in gear 1 first brakes, and reverse is selected only once speed is
// below 5, about 1.9 m/s. The first two branches also catch the faster cases and do nothing there,
// so no other shift rule applies to them.
void VehicleControl::ShiftAutomaticGears() {
    const CarSetting& cs = carSetting;
    if (!cs.automaticGear) return;
    if (currentGear == 0 && accel > 0) {
        if (speed < 5) ShiftUp();
    } else if (currentGear == 1 && accel < 0) {
        if (speed < 5) ShiftDown(2);
    } else if (motorRPM > cs.shiftUpRPM && accel > 0 && speed > 10 && !brake) {
        ShiftUp();
    } else if (currentGear >= 2 && motorRPM < cs.shiftDownRPM) {
        ShiftDown(0.1f);
    }
}

// slip, wantedRPM, powerShift and curTorque belong to the whole car but are updated inside the
// wheel loop. With four colliders each easing therefore runs four times per step, and later wheels
// see what earlier ones changed; adding or removing a wheel changes these rates.
void VehicleControl::DriveWheels(float dt) {
    const CarSetting& cs = carSetting;
    eng::Rigidbody* rb = rigid_.get();
    wheelRpmSum_ = 0;
    drivenWheels_ = 0;
    boosting_ = false;
    for (size_t i = 0; i < wheels.size(); ++i) {
        WheelComponent& w = wheels[i];
        eng::WheelCollider* col = w.collider.get();
        if (!col) continue;
        const bool rear = i >= 2;

        if (w.drive) {
            // With the drive disengaged the throttle stands in for wheel rpm, so the engine can
            // rev at rest: full throttle in gear 1 gives 500 here, and 500 * 9 = 4500 as the
            // engine's target.
            wheelRpmSum_ += (NeutralGear || (brake && currentGear <= 1)) ? accel * cs.idleRPM : col->rpm();
            ++drivenWheels_;
        }

        if (accel < 0) {
            slip += (1 - slip) * (speed > 1 ? 0.002f : 0.02f);
            // A zero target makes the rpm test in ApplyTorquesAndSteering() true for any wheel
            // speed, so no engine torque works against the brakes.
            wantedRPM = 0;
            col->setBrakeTorque(cs.brakePower);
            // w_rotate is written only while rolling freely. Restarting from that same angle in
            // each braking step keeps the drawn wheel from turning on.
            w.rotation = w_rotate;
        } else if (brake) {
            // Front wheels keep the brake torque they last had. At the rear, throttle pulls slip
            // toward 5 and loosens the tail, while without throttle slip settles toward 1.
            if (rear) { // the hand-brake locks the rear axle only
                if (accel > 0)
                    slip += std::clamp(accel * 0.01f, 0.0f, 1.0f) * (5 - slip);
                else
                    slip += (1 - slip) * (speed > 1 ? 0.002f : 0.02f);
                wantedRPM = 0;
                col->setBrakeTorque(cs.brakePower);
                w.rotation = w_rotate;
            }
        } else {
            // With no throttle or in neutral a light brake slows the car and resists rolling away.
            col->setBrakeTorque(accel == 0 || NeutralGear ? 1000.0f : 0.0f);
            // Lower slip means more grip: at rest the target 0.01 gives up to 2 / 0.01 = 200,
            // rolling at 1.5 gives about 1.33. Above 100 the target grows from 1 to 2 with
            // steering, so fast turns slide more. The 2% easing avoids sudden changes.
            const float target = speed > 100 ? std::fabs(steer) + 1 : speed > 0 ? 1.5f : 0.01f;
            slip += (target - slip) * 0.02f;
            w_rotate = w.rotation;
        }

        // A grip model that divides by the slip: keep it finite when both reach zero.
        const float grip = cs.stiffness / std::max(slip + slip2, 1e-6f);
        eng::WheelFrictionCurve fwd = col->forwardFriction();
        fwd.asymptoteValue = 5000;
        fwd.extremumSlip = 2;
        fwd.asymptoteSlip = 20;
        fwd.stiffness = grip;
        col->setForwardFriction(fwd);
        eng::WheelFrictionCurve side = col->sidewaysFriction();
        side.stiffness = grip;
        side.extremumSlip = std::fabs(steer) + 0.2f;
        col->setSidewaysFriction(side);

        // shifmotor is a latch: it drops when powerShift runs out and returns only above 20, so an
        // empty boost must refill before it works again. With four wheels a step drains 0.8 and
        // refills 0.4, so a full 100 lasts about 125 steps.
        const bool boosting = shift && currentGear >= 2 && speed > 50 && shifmotor && std::fabs(steer) < 0.2f;
        if (boosting) {
            if (powerShift == 0) shifmotor = false;
            powerShift = moveTowards(powerShift, 0, 0.2f);
            curTorque = powerShift > 0 ? cs.shiftPower : cs.carPower;
        } else {
            if (powerShift > 20) shifmotor = true;
            powerShift = moveTowards(powerShift, 100, 0.1f);
            curTorque = cs.carPower;
        }
        boosting_ = boosting_ || boosting;

        // The visual wheel's spin and steer, drawn in the frame update.
        w.rotation = eng::math::repeat(w.rotation + dt * col->rpm() * 360.0f / 60.0f, 360.0f);
        // Eases toward the collider's angle so the drawn wheel does not snap when the steering
        // changes.
        w.rotation2 += (col->steerAngle() - w.rotation2) * 0.1f;

        // The contact is kept for the frame update. The arrays hold four entries, so wheels must
        // not grow beyond the four that makeWheels() adds.
        wheelGrounded_[i] = col->getGroundHit(wheelHit_[i]);
        if (!wheelGrounded_[i]) rb->addForce({0, -kAirborneDownForce, 0});
    }
}

// Eases engine speed toward wheel rpm times gear ratio, then looks up the torque factor. Wheels at
// 400 rpm in gear 1 aim for 3600. At 1800 rpm the index is 1800 / 250 = 7, the factor 1.0, and the
// torque 9 * 120 = 1080. The negative reverse ratio makes the torque negative, while the absolute
// value keeps motorRPM positive.
void VehicleControl::RunEngine() {
    const float average = drivenWheels_ > 1 ? wheelRpmSum_ / static_cast<float>(drivenWheels_) : wheelRpmSum_;
    const float ratio = gearRatio();
    motorRPM = motorRPM * 0.95f + std::fabs(average * ratio) * 0.05f;
    if (motorRPM > 5500) motorRPM = 5200; // rev limiter
    const float step = efficiencyTableStep > 0 ? efficiencyTableStep : 250.0f;
    // The clamp is needed at the top: exactly 5500 rpm passes the limiter and would give index 22,
    // one past the table.
    const int index = std::clamp(eng::math::truncToInt(motorRPM / step), 0, 21);
    driveTorque_ = ratio * curTorque * efficiencyTable[static_cast<size_t>(index)];
}

void VehicleControl::ApplyTorquesAndSteering() {
    const CarSetting& cs = carSetting;
    for (WheelComponent& w : wheels) {
        eng::WheelCollider* col = w.collider.get();
        if (!col) continue;
        if (w.drive) {
            // A braked wheel is held at exactly 0 rpm while braking sets wantedRPM to 0;
            // ">" alone would then let the engine drive against the brakes.
            if (std::fabs(col->rpm()) >= std::fabs(wantedRPM) || brake || accel == 0 || NeutralGear) {
                col->setMotorTorque(0);
            } else if ((speed < cs.LimitForwardSpeed && currentGear > 0) ||
                       (speed < cs.LimitBackwardSpeed && currentGear == 0)) {
                // Carrying over 0.9 of the last torque builds the pull up gradually: a steady 1080
                // gives 1080, then 2052, and approaches 10800. Any branch that sets 0 restarts the
                // build-up.
                col->setMotorTorque(driveTorque_ + col->motorTorque() * 0.9f);
            } else {
                col->setMotorTorque(0);
                // Overrides the zero brake torque DriveWheels() has just set under throttle, so it
                // must come after it; the next step decides afresh.
                col->setBrakeTorque(2000);
            }
        }
        // Under the hand-brake or after a hard hit the wheels follow the steering by only 2% of
        // the gap per step, so the car answers sluggishly.
        if (brake || slip2 > 2) {
            col->setSteerAngle(col->steerAngle() + (steer * w.maxSteer - col->steerAngle()) * 0.02f);
        } else {
            // Narrows the steering with speed: with a maximum of 25, speed 50 halves full lock to
            // 12.5 degrees and 100 leaves 6.25. The inner max keeps the upper bound from falling
            // below 1, which std::clamp requires. Rear wheels have maxSteer 0 and stay straight.
            const float lockScale =
                std::clamp(speed / cs.maxSteerAngle, 1.0f, std::max(1.0f, cs.maxSteerAngle));
            col->setSteerAngle(steer * w.maxSteer / lockScale);
        }
    }
}

void VehicleControl::MixEngineSound() {
    const CarSetting& cs = carSetting;
    const float range = cs.shiftUpRPM - cs.idleRPM;
    // With idle at 500 and up-shift at 2500, 1500 rpm gives 0.5 + 1.2 = 1.7. Below 100 rpm the
    // clamp returns exactly 1, which is why the equality test that follows works.
    Pitch = std::clamp((motorRPM - cs.idleRPM) / (range != 0 ? range : 1.0f) + 1.2f, 1.0f, 10.0f);
    shiftTime = moveTowards(shiftTime, 0, 0.1f);
    auto ease = [](const eng::Ref<eng::AudioSource>& s, float target, float k) {
        if (s) s->volume = std::clamp(s->volume + (target - s->volume) * k, 0.0f, 1.0f);
    };
    if (Pitch == 1) { // far below idle, as a car at rest
        ease(carSounds.IdleEngine, 1, 0.1f);
        ease(carSounds.LowEngine, 0.5f, 0.1f);
        ease(carSounds.HighEngine, 0, 0.1f);
        return;
    }
    ease(carSounds.IdleEngine, 1.8f - Pitch, 0.1f);
    // PitchDelay holds the previous step's pitch, so the first test means rising revs.
    // moveTowards() ends exactly on its target, so shiftTime can be compared with 0.
    if ((Pitch > PitchDelay || accel > 0) && shiftTime == 0) { // pulling
        ease(carSounds.LowEngine, 0, 0.2f);
        ease(carSounds.HighEngine, 1, 0.1f);
    } else { // coasting, or just shifted
        ease(carSounds.LowEngine, 0.5f, 0.1f);
        ease(carSounds.HighEngine, 0, 0.2f);
    }
    if (carSounds.HighEngine) carSounds.HighEngine->setPitch(Pitch);
    if (carSounds.LowEngine) carSounds.LowEngine->setPitch(Pitch);
    PitchDelay = Pitch;
}

namespace {

// A per-step easing factor k applied over a frame of dt seconds.
float perFrame(float k, float dt) {
    // Makes easing independent of frame rate, with k meant for 0.02 s: k = 0.2 over 0.04 s gives 1
    // - 0.8 * 0.8 = 0.36, the same as two steps.
    return 1.0f - std::pow(1.0f - k, dt / 0.02f);
}

} // namespace

void VehicleControl::update() {
    const float dt = eng::Time::deltaTime();
    UpdateSteeringWheel();
    UpdateLights();
    UpdateWheelVisuals();
    UpdateBoostEffects(dt);
    for (size_t i = 0; i < wheels.size() && i < 4; ++i) {
        if (!wheels[i].collider) continue;
        if (wheelGrounded_[i])
            UpdateWheelEffects(static_cast<int>(i), wheelHit_[i], dt);
        else
            StopWheelEffects(static_cast<int>(i));
    }
}

void VehicleControl::UpdateWithoutPhysics(float dt, float forwardSpeed) {
    UpdateLights();
    for (WheelComponent& w : wheels) {
        eng::GameObject* visual = w.wheel.get();
        const float radius = w.collider ? std::max(0.05f, w.collider->radius()) : carWheels.setting.Radius;
        // At 10 m/s a 0.4 m wheel turns 25 rad/s, about 1432 degrees per second. The angle is the
        // one the physics step uses, so switching between the two modes continues from the same
        // pose.
        w.rotation = eng::math::repeat(w.rotation + dt * glm::degrees(forwardSpeed / radius), 360.0f);
        w.rotation2 += (steer * w.maxSteer - w.rotation2) * 0.1f;
        if (visual)
            visual->transform().setLocalRotation(eng::math::quatFromEuler({w.rotation, w.rotation2, 0}));
    }
}

void VehicleControl::UpdateWheelVisuals() {
    const glm::vec3 carUp = transform().up();
    const float scaleX = transform().lossyScale().x;
    for (size_t i = 0; i < wheels.size() && i < 4; ++i) {
        WheelComponent& w = wheels[i];
        eng::GameObject* visual = w.wheel.get();
        eng::WheelCollider* col = w.collider.get();
        if (!visual || !col) continue;
        eng::Transform& vt = visual->transform();
        glm::vec3 lp = vt.localPosition();
        if (wheelGrounded_[i]) {
            // The wheel's world position through its parent's matrix, which stays valid while
            // the wheel's own is remade after each change.
            const eng::Transform* parent = vt.parent();
            const glm::vec3 at = parent ? glm::vec3(parent->localToWorldMatrix() * glm::vec4(lp, 1.0f)) : lp;
            // Measures the wheel centre's height above the contact along the car's up axis, scaled
            // to local units. With radius 0.4 and a height of 0.5 the wheel drops by 0.1 to touch
            // the ground; the clamp keeps it from rising above its mounting height.
            const float d = glm::dot(at - wheelHit_[i].point, carUp / scaleX);
            lp.y = std::clamp(lp.y - (d - col->radius()), -10.0f, w.pos_y);
        } else {
            lp.y = w.startPos.y - carWheels.setting.Distance;
        }
        vt.setLocalPositionAndRotation(lp, eng::math::quatFromEuler({w.rotation, w.rotation2, 0}));
    }
}

void VehicleControl::UpdateBoostEffects(float dt) {
    eng::AudioSource* nitro = carSounds.nitro.get();
    if (boosting_) {
        if (nitro) {
            nitro->volume += (1 - nitro->volume) * perFrame(0.2f, dt);
            if (!nitro->isPlaying()) nitro->play();
        }
    } else if (nitro) {
        // Fades from full volume to silence in about half a second, and the source is stopped only
        // then, so the hiss does not break off.
        nitro->volume = moveTowards(nitro->volume, 0, 0.04f * dt / 0.02f);
        if (nitro->volume <= 0 && nitro->isPlaying()) nitro->stop();
    }
    const float target = boosting_ && powerShift > 0 ? 50.0f : 0.0f;
    for (auto& go : carParticles.shiftParticle)
        if (go)
            if (auto* ps = go->getComponent<eng::ParticleSystem>())
                ps->emissionRate += (target - ps->emissionRate) * perFrame(0.2f, dt);
}

// The effect object is made at a wheel's first ground contact and reused afterwards. Without a
// prefab the method returns at once, so the tyre sounds are absent as well.
void VehicleControl::UpdateWheelEffects(int index, const eng::WheelHit& hit, float dt) {
    if (!carParticles.brakeParticlePerfab) return;
    const auto i = static_cast<size_t>(index);
    WheelComponent& w = wheels[i];
    if (!Particle[i]) {
        const glm::vec3 at = w.wheel ? w.wheel->transform().position() : hit.point;
        eng::GameObject* fx = eng::instantiate(carParticles.brakeParticlePerfab, at, glm::quat(1, 0, 0, 0));
        fx->setName("WheelParticle");
        fx->transform().setParent(&transform(), true);
        auto* src = fx->addComponent<eng::AudioSource>();
        src->playOnAwake = false;
        src->loop = true;
        src->volume = 0;
        src->maxDistance = 50;
        src->spatialBlend = 1;
        src->dopplerLevel = 5;
        src->rolloff = eng::AudioRolloff::Custom;
        Particle[i] = fx;
        ParticleAudioSource[i] = src;
    }
    eng::ParticleSystem* ps = Particle[i]->getComponent<eng::ParticleSystem>();
    eng::AudioSource* src = ParticleAudioSource[i].get();
    const float sideSlip = std::fabs(hit.sidewaysSlip);

    // The surface under the wheel picks the sound and the colour; the last match wins.
    bool dusty = false;
    eng::GameObject* ground = hit.collider ? hit.collider->gameObject() : nullptr;
    for (const HitGround& g : carSetting.hitGround) {
        if (!ground || !ground->compareTag(g.tag)) continue;
        if (src) {
            // The braking clip replaces the current one immediately, while the rolling clip waits
            // until the source is silent.
            if ((brake || sideSlip > 0.5f) && speed > 1) {
                if (src->clip() != g.brakeSound) src->setClip(g.brakeSound);
            } else if (src->clip() != g.groundSound && !src->isPlaying()) {
                src->setClip(g.groundSound);
            }
        }
        if (ps) {
            ps->startColor = {g.brakeColor.r, g.brakeColor.g, g.brakeColor.b, g.brakeColor.a};
            ps->endColor = {g.brakeColor.r, g.brakeColor.g, g.brakeColor.b, 0.0f};
        }
        dusty = g.grounded;
    }

    auto start = [src] {
        if (src && !src->isPlaying()) src->play();
    };
    // Dust from plain rolling is settled first and returns, so side slip on such ground does not
    // reach the skid rules; the hand-brake does.
    if (dusty && speed > 5 && !brake) {
        if (ps) ps->emitting = true;
        if (src) src->volume = 0.25f;
        start();
        return;
    }
    // Braking through accel alone is not a skid; it needs side slip above 0.6. Front wheels then
    // start smoke only while accel is negative, rear wheels in any skid.
    const bool skidding = brake || sideSlip > 0.6f;
    if (!skidding || speed <= 1) {
        if (ps) ps->emitting = false;
        if (src) src->volume += (0 - src->volume) * perFrame(0.2f, dt);
    } else if (accel < 0 || index >= 2) {
        start();
        if (ps) ps->emitting = true;
        if (src) src->volume = 0.25f;
    }
}

void VehicleControl::StopWheelEffects(int index) {
    const auto i = static_cast<size_t>(index);
    if (!Particle[i]) return;
    if (auto* ps = Particle[i]->getComponent<eng::ParticleSystem>()) ps->emitting = false;
}

void VehicleControl::UpdateSteeringWheel() {
    if (!carSetting.carSteer) return;
    carSetting.carSteer->transform().setLocalRotation(
        eng::math::quatFromEuler({steerCurAngle.x, steerCurAngle.y, steerCurAngle.z + steer * -120.0f}));
}

bool VehicleControl::BlinkPhaseOn() const {
    // The default rate of 1.5 gives a period of about 0.67 s, lit for 0.33 s. The lower limit of
    // 0.1 avoids division by zero and caps the period at 10 s.
    const float period = 1.0f / std::max(0.1f, blinkRate);
    return std::fmod(eng::Time::timeSinceLevelLoad(), period) < period * 0.5f;
}

void VehicleControl::UpdateLights() {
    // In reverse the physics step has already negated accel, so pressing forward lights the brake
    // lamps there.
    const bool braking = activeControl && (brake || accel < 0);
    const bool reversing = activeControl && currentGear == 0;
    for (auto& l : carLights.brakeLights)
        show(l, braking);
    for (auto& l : carLights.reverseLights)
        show(l, reversing);
    for (auto& l : carLights.headLights)
        show(l, activeControl && headLightsOn);
    // Blinkers do not depend on activeControl, so a parked car can still show its hazard lights.
    const bool phase = BlinkPhaseOn();
    const bool left = phase && (blinker == Blinker::Left || blinker == Blinker::Hazard);
    const bool right = phase && (blinker == Blinker::Right || blinker == Blinker::Hazard);
    for (auto& l : carLights.blinkerLeft)
        show(l, left);
    for (auto& l : carLights.blinkerRight)
        show(l, right);
}

// Takes the car as flipped when something in groundLayerMask lies within 1 m of the roof point.
// The mask defaults to 0, which matches no layer, so it has to be set for righting to work.
void VehicleControl::CheckIfCarIsFlipped() {
    eng::Transform& t = transform();
    const glm::vec3 roof = carSetting.roofPoint ? carSetting.roofPoint->transform().position() : t.position();
    bool touching = false;
    // The car's own shell is always within reach of its roof point: skip it.
    for (eng::Collider* c : eng::Physics::overlapSphere(roof, 1.0f, carSetting.groundLayerMask))
        if (!rigid_ || c->attachedRigidbody() != rigid_.get()) {
            touching = true;
            break;
        }
    if (!touching) return;
    const float heading = t.eulerAngles().y;
    // Lifts the car by 1 m and drops pitch and roll but keeps the heading, so it lands on its
    // wheels facing the same way.
    t.setPositionAndRotation(t.position() + glm::vec3(0, 1, 0), eng::math::quatFromEuler({0, heading, 0}));
}

void VehicleControl::onCollisionEnter(const eng::Collision& collision) {
    eng::GameObject* other = collision.gameObject.get();
    if (!other) return;
    auto* otherCar = other->transform().root()->gameObject()->getComponent<VehicleControl>();
    if (!otherCar) return;
    // Grip loss is given to the other car, not this one; in a crash of two such cars each one's
    // callback handles its opponent. The cap of 10 bounds how long it lasts.
    otherCar->slip2 = std::min(glm::length(collision.relativeVelocity), 10.0f);
    if (eng::Rigidbody* rb = rigid_.get()) {
        const glm::vec3 w = rb->angularVelocity();
        // Reversing and halving pitch and roll spin counters tumbling, while yaw is only damped;
        // halving the vertical speed below reduces the bounce.
        rb->setAngularVelocity({-0.5f * w.x, 0.5f * w.y, -0.5f * w.z});
        glm::vec3 vel = rb->velocity();
        vel.y *= 0.5f;
        rb->setVelocity(vel);
    }
}
