#pragma once
// The drivable car: turns steering, throttle/brake, hand-brake and boost into
// wheel torques, brake torques and steer angles on four wheel colliders once per
// physics step. Runs a small engine with a gearbox (automatic by default), a tyre
// grip model driven by slip, rights a flipped car and reacts to being hit by
// another car. The physics step also mixes the engine sound (its filters are
// per step); everything drawn - wheels, steering wheel, lamps, dust and tyre
// sounds - follows once per frame from the state the step left.
//
// Put it on the car's root object beside a Rigidbody; fill the settings records
// before the object starts (the wheel colliders are made in start()).
#include "engine/audio/AudioSource.h"
#include "engine/math/Color.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/WheelCollider.h"
#include "engine/scene/Component.h"
#include "engine/scene/Event.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Prefab.h"

#include <glm/glm.hpp>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

class Skidmarks;

class VehicleControl : public eng::Component {
  public:
    struct ConnectWheel {
        bool frontWheelDrive = true;
        eng::Ref<eng::GameObject> frontRight;
        eng::Ref<eng::GameObject> frontLeft;
        bool backWheelDrive = true;
        eng::Ref<eng::GameObject> backRight;
        eng::Ref<eng::GameObject> backLeft;
    };

    struct WheelSetting {
        float Radius = 0.4f;   ///< wheel collider radius, m
        float Weight = 1000;   ///< wheel collider mass, kg
        float Distance = 0.2f; ///< suspension travel, m; also how far an airborne wheel hangs
    };

    struct CarWheels {
        ConnectWheel wheels;
        WheelSetting setting;
    };

    struct CarLights {
        std::vector<eng::Ref<eng::GameObject>> brakeLights;
        std::vector<eng::Ref<eng::GameObject>> reverseLights;
        /// Lit while the engine runs and `headLightsOn` is set.
        std::vector<eng::Ref<eng::GameObject>> headLights;
        std::vector<eng::Ref<eng::GameObject>> blinkerLeft;
        std::vector<eng::Ref<eng::GameObject>> blinkerRight;
    };

    enum class Blinker { Off, Left, Right, Hazard };

    struct CarSounds {
        eng::Ref<eng::AudioSource> IdleEngine;
        eng::Ref<eng::AudioSource> LowEngine;
        eng::Ref<eng::AudioSource> HighEngine;
        eng::Ref<eng::AudioSource> nitro;
        eng::Ref<eng::AudioSource> switchGear;
    };

    struct CarParticles {
        eng::Prefab brakeParticlePerfab; ///< per-wheel dust/smoke; may be empty
        /// Where the wheels leave their marks; empty for none.
        eng::Ref<Skidmarks> skidmarks;
        std::vector<eng::Ref<eng::GameObject>> shiftParticle;
        std::array<eng::Ref<eng::GameObject>, 4> wheelParticle; ///< not used
    };

    struct HitGround {
        std::string tag = "street";
        bool grounded = false;
        eng::AudioClipPtr brakeSound;
        eng::AudioClipPtr groundSound;
        eng::Color brakeColor;
    };

    struct CarSetting {
        eng::Ref<eng::GameObject> driverModel;
        eng::Ref<eng::GameObject> roofPoint;
        std::uint32_t groundLayerMask = 0;
        bool showNormalGizmos = false;
        eng::Ref<eng::GameObject> carSteer;
        std::vector<HitGround> hitGround;
        std::vector<eng::Ref<eng::GameObject>> cameraSwitchView;
        float springs = 25000;
        float dampers = 1500;
        std::int32_t carCapacity = 4;
        float carPower = 120;
        float shiftPower = 150;
        float brakePower = 8000;
        glm::vec3 shiftCentre{0.0f, -0.8f, 0.0f};
        float maxSteerAngle = 25;
        float shiftDownRPM = 1500;
        float shiftUpRPM = 2500;
        float idleRPM = 500;
        float stiffness = 2;
        bool automaticGear = true;
        std::vector<float> gears{-10.0f, 9.0f, 6.0f, 4.5f, 3.0f, 2.5f};
        float LimitBackwardSpeed = 60;
        float LimitForwardSpeed = 220;
    };

    /// Index 0 front right, 1 front left, 2 rear right, 3 rear left.
    struct WheelComponent {
        eng::Ref<eng::GameObject> wheel;
        eng::Ref<eng::WheelCollider> collider;
        glm::vec3 startPos{0.0f};
        float rotation = 0;
        float rotation2 = 0;
        float maxSteer = 0;
        bool drive = false;
        float pos_y = 0;
    };

    CarWheels carWheels;
    CarLights carLights;
    CarSounds carSounds;
    CarParticles carParticles;
    CarSetting carSetting;

    // Run-time state. The driver writes the four inputs through the setters.
    bool activeControl = false;
    float steer = 0;    ///< -1 left .. +1 right
    float accel = 0;    ///< +1 full throttle .. -1 full brake
    bool brake = false; ///< hand-brake
    bool shift = false; ///< boost requested
    bool shifmotor = false;
    float powerShift = 100;
    float curTorque = 100;
    /// Rigid-body speed in m/s times 2.7: the unit of every speed threshold here.
    float speed = 0;
    /// Rigid-body speed in whole km/h (halves to even).
    float speed_KM_H = 0;
    float lastSpeed = -10;
    std::int32_t currentGear = 0; ///< index into gears; 0 is reverse
    bool NeutralGear = true;
    float motorRPM = 0;
    float wantedRPM = 0;
    std::array<float, 22> efficiencyTable{0.6f,  0.65f, 0.7f, 0.75f, 0.8f, 0.85f, 0.9f,  1.0f,
                                          1.0f,  0.95f, 0.8f, 0.7f,  0.6f, 0.5f,  0.45f, 0.4f,
                                          0.36f, 0.33f, 0.3f, 0.2f,  0.1f, 0.05f};
    float efficiencyTableStep = 250;
    float shiftDelay = 0; ///< seconds since the scene loaded; no up-shift before it
    float shiftTime = 0;
    float Pitch = 0;
    float PitchDelay = 0;
    float slip = 0;
    float slip2 = 0;
    float w_rotate = 0;
    std::array<eng::Ref<eng::GameObject>, 4> Particle;
    std::array<eng::Ref<eng::AudioSource>, 4> ParticleAudioSource;
    bool headLightsOn = true;
    Blinker blinker = Blinker::Off;
    /// Blinks per second of the turn signals.
    float blinkRate = 1.5f;
    glm::vec3 steerCurAngle{0.0f};
    std::vector<WheelComponent> wheels;

    // Declared for the car's templates; nothing raises or reads them.
    eng::Event<> OnCarMove;
    float torque = 100;
    bool shifting = false;
    float accelFwd = 0, accelBack = 0, steerAmount = 0;

    void start() override;
    void fixedUpdate() override;
    void update() override;
    void onCollisionEnter(const eng::Collision& collision) override;

    void EnterInCar() { StartCar(); }
    void ExitOfCar() { StopCar(); }
    void StartCar();
    void StopCar();
    /// Moves steer toward target by at most 0.2 per call.
    void SetSteer(float target);
    void SetAccelleration(float target) { accel = target; }
    void SetBrake(bool target) { brake = target; }
    void SetShift(bool target) { shift = target; }
    void ShiftUp();
    /// No change while the time since the scene loaded is below `minTime`.
    void ShiftDown(float minTime);
    void SetBlinker(Blinker b) { blinker = b; }
    /// Whether the blinking lamps are lit at this moment (on for the first half of each blink).
    bool BlinkPhaseOn() const;
    /// The repeating flip check (every 5 s from start).
    void CheckIfCarIsFlipped();

    /// The frame's feedback for a car moved without its body (far traffic, while this
    /// component is off): the lamps, and the wheels turning at `forwardSpeed` m/s and
    /// steering as `steer` asks.
    void UpdateWithoutPhysics(float dt, float forwardSpeed);

    /// The car's rigid body (found on this object until start caches it).
    eng::Rigidbody* body() const { return rigid_ ? rigid_.get() : getComponent<eng::Rigidbody>(); }

  protected:
    // Feedback, once per frame from the last step's state: the steering-wheel model,
    // the lamps, the boost hiss and flames, and per wheel the dust or smoke with its
    // rolling or skidding sound. The engine sound is mixed in the step.
    void UpdateSteeringWheel();
    void UpdateLights();
    void UpdateWheelVisuals();
    void UpdateBoostEffects(float dt);
    void UpdateWheelEffects(int index, const eng::WheelHit& hit, float dt);
    void StopWheelEffects(int index);
    void MixEngineSound();

  private:
    // The physics step, in order.
    void MeasureSpeed();
    void TakeDriverInput();
    void ShiftAutomaticGears();
    /// Brakes, grip and boost per wheel; adds the engine's share of each driven wheel.
    void DriveWheels(float dt);
    void RunEngine();
    void ApplyTorquesAndSteering();

    void makeWheels();
    void applyBaseFriction(eng::WheelCollider& wc) const;
    float gearRatio() const;

    // Left by the step for the frame: each wheel's contact and the boost state.
    std::array<eng::WheelHit, 4> wheelHit_;
    std::array<bool, 4> wheelGrounded_{};
    bool boosting_ = false;
    float wheelRpmSum_ = 0;
    int drivenWheels_ = 0;
    float driveTorque_ = 0;

    eng::Ref<eng::Rigidbody> rigid_;
    eng::Ref<eng::GameObject> root_;
};
