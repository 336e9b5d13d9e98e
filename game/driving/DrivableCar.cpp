#include "game/driving/DrivableCar.h"

#include "engine/audio/AudioSource.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ParticleSystem.h"
#include "engine/scene/GameObject.h"
#include "game/content/CarModels.h"
#include "game/content/SoundBank.h"
#include "game/core/Layers.h"
#include "game/core/PersCarScripObj.h"
#include "game/driving/Skidmarks.h"
#include "game/driving/VehicleControl.h"
#include "game/driving/VehicleDamage.h"

#include <algorithm>
#include <cmath>

namespace {

// The controller's defaults were tuned for a 1200 kg car of 120 power.
constexpr float kReferenceMass = 1200;
// Share of the suspension travel used by the car standing still.
constexpr float kRestSag = 0.33f;

float positiveOr(float v, float fallback) {
    return std::isfinite(v) && v > 0 ? v : fallback;
}

void setLayerRecursive(eng::GameObject* go, int layer) {
    go->setLayer(layer);
    for (eng::Transform* c : go->transform().children())
        setLayerRecursive(c->gameObject(), layer);
}

eng::AudioSource* addLoop(eng::GameObject* car, const eng::AudioClipPtr& clip, bool loop) {
    auto* s = car->addComponent<eng::AudioSource>();
    s->setClip(clip);
    s->loop = loop;
    s->playOnAwake = false;
    s->spatialBlend = 1;
    s->minDistance = 3;
    s->maxDistance = 80;
    return s;
}

// Dust or smoke puffs behind a wheel; off until the wheel's effects switch it on.
eng::Prefab WheelDustPrefab() {
    return {"WheelParticle", [] {
                auto* go = eng::GameObject::create("WheelParticle");
                auto* ps = go->addComponent<eng::ParticleSystem>();
                ps->emitting = false;
                ps->emissionRate = 18;
                ps->lifetime = 1.2f;
                ps->startSpeed = 0.7f;
                ps->spread = 55;
                ps->gravity = {0, 0.3f, 0};
                ps->drag = 1.5f;
                ps->startSize = 0.25f;
                ps->endSize = 1.2f;
                ps->maxParticles = 60;
                return go;
            }};
}

// Boost flames out of one exhaust; the controller sets the rate, so it starts at none.
eng::GameObject* exhaustFlame(eng::GameObject* car, glm::vec3 at) {
    auto* go = eng::GameObject::create("ExhaustFlame", &car->transform());
    go->transform().setLocalPosition(at);
    auto* ps = go->addComponent<eng::ParticleSystem>();
    ps->emissionRate = 0;
    ps->direction = {0, 0, -1};
    ps->spread = 8;
    ps->startSpeed = 4;
    ps->lifetime = 0.22f;
    ps->drag = 2;
    // A hot small core that widens and reddens as it trails off.
    ps->startSize = 0.2f;
    ps->endSize = 0.42f;
    ps->startColor = {1.0f, 0.93f, 0.6f, 1.0f};
    ps->endColor = {1.0f, 0.3f, 0.05f, 0.1f};
    ps->space = eng::ParticleSpace::Local; // the flame stays on the pipe at speed
    ps->unlit = true;
    ps->maxParticles = 40;
    return go;
}

struct Tuning {
    float mass, power, length, width, height, topSpeed, brakePower;
    std::vector<float> gears;
    std::int32_t capacity;
};

} // namespace

eng::Prefab DrivableCarPrefab(const PersCarScripObj& entry) {
    const eng::Prefab look = PersonalCarPrefab(entry);
    Tuning t;
    t.mass = std::clamp(positiveOr(entry.mass, kReferenceMass), 300.0f, 5000.0f);
    t.power = std::clamp(positiveOr(entry.power, 30), 5.0f, 600.0f);
    t.length = std::clamp(positiveOr(entry.length, 4.5f), 2.4f, 8.0f);
    t.width = std::clamp(positiveOr(entry.width, 1.8f), 1.2f, 2.6f);
    t.height = std::clamp(positiveOr(entry.height, 1.45f), 0.9f, 2.8f);
    t.capacity = entry.capacity > 0 ? entry.capacity : 4;
    t.topSpeed = std::isfinite(entry.topSpeed) && entry.topSpeed > 0 ? entry.topSpeed : 0;
    t.brakePower = std::isfinite(entry.brakePower) && entry.brakePower > 0 ? entry.brakePower : 0;
    t.gears = entry.gears;

    return {look.name, [look, t] {
                eng::GameObject* car = look.build();
                const std::vector<eng::GameObject*> visual = CarWheels(car); // FL, FR, RL, RR
                const float wheelRadius =
                    visual.empty() ? 0.35f : std::max(0.2f, visual[0]->transform().localPosition().y);

                auto* rb = car->addComponent<eng::Rigidbody>();
                rb->setMass(t.mass);
                rb->setAngularDrag(0.5f);

                // The shell from the axle line up to the roof rail; the wheels carry it.
                auto* box = car->addComponent<eng::BoxCollider>();
                // Its floor sits below the wheel mounts, so a car pressed flat still
                // has its wheel rays above the ground.
                const float bottom = wheelRadius * 0.5f;
                const float top = t.height * 0.9f;
                box->setSize({t.width * 0.95f, std::max(0.3f, top - bottom), t.length * 0.95f});
                box->setCenter({0, (top + bottom) * 0.5f, 0});

                auto* roof = eng::GameObject::create("RoofPoint", &car->transform());
                roof->transform().setLocalPosition({0, t.height, 0});
                auto* view = eng::GameObject::create("CameraView", &car->transform());
                view->transform().setLocalPosition({0, t.height + 1, -t.length});

                auto* vc = car->addComponent<VehicleControl>();
                VehicleControl::CarSetting& cs = vc->carSetting;
                const float massScale = t.mass / kReferenceMass;
                // Springs carry the quarter weight at a third of the travel, so hard
                // braking and kerbs do not bottom the suspension out; dampers at about
                // 0.35 of critical keep the body from bouncing.
                const float quarterWeight = t.mass * 9.81f / 4;
                cs.springs = quarterWeight / (kRestSag * vc->carWheels.setting.Distance);
                cs.dampers = 2 * 0.35f * std::sqrt(cs.springs * t.mass / 4);
                cs.carPower = t.power;
                cs.shiftPower = t.power * 1.25f;
                cs.brakePower = t.brakePower > 0 ? t.brakePower : 8000 * std::max(1.0f, massScale);
                // The controller's speeds are m/s times 2.7.
                if (t.topSpeed > 0) cs.LimitForwardSpeed = t.topSpeed / 3.6f * 2.7f;
                if (t.gears.size() >= 2) cs.gears = t.gears;
                cs.carCapacity = t.capacity;
                cs.shiftCentre = {0, wheelRadius * 0.5f, 0};
                cs.roofPoint = roof;
                cs.groundLayerMask = 1u << kGroundLayer;
                cs.cameraSwitchView.push_back(view);
                const SoundBank& bank = SoundBank::get();
                // Grey tyre smoke on the street; dust, raised by just driving, elsewhere.
                cs.hitGround.push_back(
                    {kStreetTag, false, bank.skidClip, bank.rollClip, {0.6f, 0.6f, 0.6f, 0.45f}});
                cs.hitGround.push_back(
                    {"Untagged", true, bank.skidClip, bank.rollClip, {0.66f, 0.56f, 0.4f, 0.55f}});
                vc->carParticles.brakeParticlePerfab = WheelDustPrefab();
                for (float side : {-0.28f, 0.28f})
                    vc->carParticles.shiftParticle.push_back(
                        exhaustFlame(car, {side * t.width, wheelRadius * 0.7f, -t.length * 0.5f - 0.05f}));
                vc->carWheels.setting.Radius = wheelRadius;
                if (visual.size() == 4) {
                    vc->carWheels.wheels.frontLeft = visual[0];
                    vc->carWheels.wheels.frontRight = visual[1];
                    vc->carWheels.wheels.backLeft = visual[2];
                    vc->carWheels.wheels.backRight = visual[3];
                }
                auto lamp = [car](std::vector<eng::Ref<eng::GameObject>>& into, const char* name) {
                    if (eng::Transform* found = car->transform().find(name))
                        into.push_back(found->gameObject());
                };
                lamp(vc->carLights.brakeLights, "BrakeGlow");
                lamp(vc->carLights.reverseLights, "ReverseGlow");
                lamp(vc->carLights.headLights, "HeadGlow");
                lamp(vc->carLights.blinkerLeft, "BlinkerLeft");
                lamp(vc->carLights.blinkerRight, "BlinkerRight");

                vc->carSounds.IdleEngine = addLoop(car, bank.engineIdleClip, true);
                vc->carSounds.LowEngine = addLoop(car, bank.engineLowClip, true);
                vc->carSounds.HighEngine = addLoop(car, bank.engineHighClip, true);
                vc->carSounds.nitro = addLoop(car, bank.nitroClip, true);
                vc->carSounds.switchGear = addLoop(car, bank.gearShiftClip, false);

                // Dents on the car's own copy of its body; off until the car is driven.
                auto* damage = car->addComponent<VehicleDamage>();
                // The shell and everything fixed on it, so trim and lamps follow the dent;
                // not the wheels, which turn, nor the headlights' patch on the road.
                for (const char* part : {"Body", "Trim", "Glass", "HeadLights", "BrakeLights", "HeadGlow",
                                         "BrakeGlow", "ReverseGlow", "BlinkerLeft", "BlinkerRight"})
                    if (eng::Transform* found = car->transform().find(part))
                        if (auto* r = found->gameObject()->getComponent<eng::MeshRenderer>())
                            damage->optionalMeshList.push_back(r);
                damage->damageCar = true;            // a display copy switches it off
                damage->impactDirManipulator = 0.5f; // push the panel in, not only aside
                // Town crashes happen at 20-60 km/h: full force from about 55 km/h.
                damage->maxCollisionStrength = 15;
                damage->maxMoveDelta = 0.6f;
                // The body is low-poly: a wider reach finds enough vertices to show a dent.
                damage->demolutionRange = 0.9f;
                damage->crashSound = addLoop(car, bank.crashClip, false);

                setLayerRecursive(car, kVehicleLayer);
                // The car's skid marks: one mesh, kept at the world origin.
                auto* marks = eng::GameObject::create("Skidmarks");
                auto* skid = marks->addComponent<Skidmarks>();
                skid->car = car;
                vc->carParticles.skidmarks = skid;
                return car;
            }};
}
