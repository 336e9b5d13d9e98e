/*
 * Assembles a humanoid from scaled boxes, balls and rods hung on empty pivot nodes, then poses it
 * every frame by turning those pivots. Build creates the tree once and keeps references to the
 * nodes that move. After that, update reads the Animator's parameters, advances two cyclic phases,
 * eases the stored pose values towards their targets and writes the result to the pivots. The
 * easing and phases live in the component, so each figure moves independently while drawing on
 * common meshes and materials.
 */
#include "game/content/PlayerFigure.h"

#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshRenderer.h"
#include "engine/scene/Animator.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Time.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace {

constexpr float kTau = 6.28318530718f;
constexpr float kHipY = 0.94f;
constexpr float kShoulderY = 1.50f;

struct Palette {
    std::shared_ptr<eng::Material> skin = eng::Material::lit({0.93f, 0.74f, 0.60f, 1}, 0.25f);
    std::shared_ptr<eng::Material> hair = eng::Material::lit({0.22f, 0.14f, 0.09f, 1}, 0.35f);
    std::shared_ptr<eng::Material> shirt = eng::Material::lit({0.95f, 0.55f, 0.12f, 1}, 0.2f);
    std::shared_ptr<eng::Material> collar = eng::Material::lit({0.97f, 0.97f, 0.95f, 1}, 0.2f);
    std::shared_ptr<eng::Material> jeans = eng::Material::lit({0.16f, 0.26f, 0.48f, 1}, 0.15f);
    std::shared_ptr<eng::Material> belt = eng::Material::lit({0.12f, 0.10f, 0.09f, 1}, 0.4f);
    std::shared_ptr<eng::Material> shoes = eng::Material::lit({0.95f, 0.95f, 0.97f, 1}, 0.3f);
    std::shared_ptr<eng::Material> soles = eng::Material::lit({0.20f, 0.20f, 0.22f, 1}, 0.1f);
    std::shared_ptr<eng::Material> eyes = eng::Material::unlit({0.06f, 0.06f, 0.08f, 1});
};

// Shared by every figure: one set of meshes and materials for the run.
const Palette& palette() {
    static const Palette p;
    return p;
}

// Each shape is one unit across, so the size given to part() is the finished part's full extent.
struct Meshes {
    std::shared_ptr<eng::Mesh> cube = eng::Mesh::box({1, 1, 1});
    std::shared_ptr<eng::Mesh> ball = eng::Mesh::sphere(0.5f, 10, 7); // few facets: the low-poly look
    std::shared_ptr<eng::Mesh> rod = eng::Mesh::cylinder(0.5f, 1.0f, 8);
};

const Meshes& meshes() {
    static const Meshes m;
    return m;
}

// The child takes the layer its parent has at this moment, so the layer passes down from the
// object given to Build.
eng::GameObject* node(eng::GameObject* parent, const char* name, glm::vec3 pos) {
    auto* go = eng::GameObject::create(name, &parent->transform());
    go->setLayer(parent->layer());
    go->transform().setLocalPosition(pos);
    return go;
}

// The scale sits on a leaf object. Anything with children is a plain node() instead, otherwise its
// size would stretch them too.
eng::GameObject* part(eng::GameObject* parent, const char* name, const std::shared_ptr<eng::Mesh>& mesh,
                      const std::shared_ptr<eng::Material>& mat, glm::vec3 pos, glm::vec3 size) {
    auto* go = node(parent, name, pos);
    go->transform().setLocalScale(size);
    auto* r = go->addComponent<eng::MeshRenderer>();
    r->mesh = mesh;
    r->setMaterial(mat);
    return go;
}

// The pivot sits at the shoulder and the parts hang below it, so turning the pivot swings the
// whole arm from the joint. A side of -1 or 1 mirrors it across x.
eng::GameObject* arm(eng::GameObject* body, const char* name, float side) {
    const Palette& c = palette();
    const Meshes& m = meshes();
    auto* pivot = node(body, name, {side * 0.29f, kShoulderY, 0});
    part(pivot, "Shoulder", m.ball, c.shirt, {0, -0.02f, 0}, {0.17f, 0.17f, 0.17f});
    part(pivot, "Sleeve", m.cube, c.shirt, {0, -0.15f, 0}, {0.14f, 0.3f, 0.15f});
    part(pivot, "Forearm", m.cube, c.skin, {0, -0.44f, 0}, {0.11f, 0.3f, 0.12f});
    part(pivot, "Hand", m.ball, c.skin, {0, -0.63f, 0.01f}, {0.12f, 0.13f, 0.12f});
    return pivot;
}

eng::GameObject* leg(eng::GameObject* body, const char* name, float side) {
    const Palette& c = palette();
    const Meshes& m = meshes();
    auto* pivot = node(body, name, {side * 0.11f, kHipY, 0});
    part(pivot, "Thigh", m.cube, c.jeans, {0, -0.22f, 0}, {0.17f, 0.46f, 0.19f});
    part(pivot, "Shin", m.cube, c.jeans, {0, -0.62f, 0}, {0.15f, 0.4f, 0.17f});
    part(pivot, "Shoe", m.cube, c.shoes, {0, -0.87f, 0.05f}, {0.16f, 0.1f, 0.3f});
    // Puts the feet on the ground: 0.94 - 0.925 leaves the centre at 0.015, half the sole's 0.03
    // thickness, so its underside is at 0. Changing kHipY means changing the leg offsets as well.
    part(pivot, "Sole", m.cube, c.soles, {0, -0.925f, 0.05f}, {0.165f, 0.03f, 0.305f});
    return pivot;
}

// Covers a fraction of the remaining distance: rate 14 at 1/60 s moves about 23% of the way. The
// clamp makes a long frame land on the target instead of overshooting.
float approach(float current, float target, float rate, float dt) {
    return current + (target - current) * std::clamp(dt * rate, 0.0f, 1.0f);
}

} // namespace

PlayerFigure* PlayerFigure::Build(eng::GameObject* parent) {
    const Palette& c = palette();
    const Meshes& m = meshes();
    auto* root = node(parent, "PlayerModel", {0, 0, 0});
    auto* fig = root->addComponent<PlayerFigure>();
    fig->animator = root->addComponent<eng::Animator>();

    auto* body = node(root, "Body", {0, 0, 0});
    fig->body = body;
    part(body, "Hips", m.cube, c.jeans, {0, kHipY + 0.04f, 0}, {0.4f, 0.18f, 0.23f});
    // Spans 1.045 to 1.095, hiding the gap between the top of the hips at 1.07 and the bottom of
    // the torso at 1.08.
    part(body, "Belt", m.cube, c.belt, {0, kHipY + 0.13f, 0}, {0.41f, 0.05f, 0.24f});
    part(body, "Torso", m.cube, c.shirt, {0, 1.33f, 0}, {0.46f, 0.5f, 0.25f});
    part(body, "Chest", m.cube, c.shirt, {0, 1.46f, 0.005f}, {0.5f, 0.2f, 0.26f});
    part(body, "Collar", m.rod, c.collar, {0, 1.585f, 0}, {0.16f, 0.04f, 0.16f});
    part(body, "NeckSkin", m.rod, c.skin, {0, 1.62f, 0}, {0.1f, 0.08f, 0.1f});
    auto* head = node(body, "Head", {0, 1.77f, 0});
    part(head, "Face", m.ball, c.skin, {0, 0, 0}, {0.27f, 0.3f, 0.28f});
    part(head, "Hair", m.ball, c.hair, {0, 0.06f, -0.02f}, {0.29f, 0.22f, 0.29f});
    part(head, "Fringe", m.cube, c.hair, {0, 0.1f, 0.1f}, {0.22f, 0.06f, 0.08f});
    part(head, "LeftEye", m.cube, c.eyes, {-0.055f, 0.0f, 0.135f}, {0.035f, 0.045f, 0.02f});
    part(head, "RightEye", m.cube, c.eyes, {0.055f, 0.0f, 0.135f}, {0.035f, 0.045f, 0.02f});
    part(head, "Nose", m.cube, c.skin, {0, -0.035f, 0.142f}, {0.035f, 0.05f, 0.03f});
    part(head, "LeftEar", m.ball, c.skin, {-0.135f, -0.01f, 0}, {0.04f, 0.08f, 0.06f});
    part(head, "RightEar", m.ball, c.skin, {0.135f, -0.01f, 0}, {0.04f, 0.08f, 0.06f});

    fig->leftArm = arm(body, "LeftArm", -1);
    fig->rightArm = arm(body, "RightArm", 1);
    fig->leftLeg = leg(body, "LeftLeg", -1);
    fig->rightLeg = leg(body, "RightLeg", 1);
    // Hangs from root because update moves body up and down.
    fig->neck = node(root, "Neck", {0, 1.62f, 0});
    return fig;
}

// Gives 0 at rest, 14 at speed 0.5, 32 at 1 and at most 48 from 3 upwards; negative speeds count
// as 0.
float PlayerFigure::StrideAmplitude(float speed) {
    const float s = std::max(0.0f, speed);
    // Full swing is reached at walking pace; running opens it further.
    return std::min(1.0f, s) * (24.0f + 8.0f * std::min(s, 3.0f));
}

float PlayerFigure::StrideFrequency(float speed) {
    return 0.9f + 0.35f * std::max(0.0f, speed);
}

void PlayerFigure::update() {
    const float dt = eng::Time::deltaTime();
    eng::Animator* a = animator.get();
    if (a && !a->enabled()) return; // culled: the pose waits until the figure is seen again
    // Without an animator the defaults describe a figure standing on the ground, so it still
    // breathes.
    const float speed = a ? a->getFloat("Speed") : 0.0f;
    const float motion = a ? a->getFloat("MotionSpeed") : 0.0f;
    const bool grounded = !a || a->getBool("Grounded");
    const bool falling = a && a->getBool("FreeFall");
    const bool jumping = a && a->getBool("Jump");

    // Adding up steps lets a speed change alter the pace without a jump in the pose; wrapping
    // keeps the float small and precise.
    phase_ = std::fmod(phase_ + dt * kTau * StrideFrequency(speed), kTau);
    idle_ = std::fmod(idle_ + dt * kTau * 0.3f, kTau);
    const float swing = grounded ? StrideAmplitude(speed) * std::sin(phase_) : 0.0f;
    leg_ = approach(leg_, swing, 14, dt);
    // Opposite in sign to the leg, so each arm swings against the leg on its own side.
    arm_ = approach(arm_, -swing * 0.85f, 14, dt);
    tuck_ = approach(tuck_, grounded ? 0.0f : (jumping ? 1.0f : 0.6f), 10, dt);
    raise_ = approach(raise_, falling ? 1.0f : 0.0f, 6, dt);
    // The absolute sine peaks twice per cycle, giving one rise of up to 0.05 for each step.
    bob_ =
        approach(bob_, grounded ? std::abs(std::sin(phase_)) * std::min(motion, 1.0f) * 0.05f : 0.0f, 16, dt);

    // In the air one knee comes up and the arms open; falling raises them higher.
    const float breathe = std::sin(idle_) * 1.5f * (1.0f - std::min(speed, 1.0f));
    // Angles are absolute, so nothing accumulates between frames, and an empty reference is
    // skipped.
    auto pose = [](const eng::Ref<eng::GameObject>& g, float x, float z) {
        if (g) g->transform().setLocalEulerAngles({x, 0, z});
    };
    pose(leftLeg, leg_ - 35.0f * tuck_, 0);
    pose(rightLeg, -leg_ + 12.0f * tuck_, 0);
    // In a settled fall without Jump, tuck_ is 0.6 and raise_ is 1, so x reaches -12 - 120 = -132
    // degrees. The z angle has opposite signs on the two arms so both open outwards.
    pose(leftArm, arm_ - 20.0f * tuck_ - 120.0f * raise_, -(4.0f + breathe + 25.0f * tuck_));
    pose(rightArm, -arm_ - 20.0f * tuck_ - 120.0f * raise_, 4.0f + breathe + 25.0f * tuck_);
    if (body) body->transform().setLocalPosition({0, bob_, 0});
}
