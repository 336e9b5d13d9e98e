/*
 * Builds a small fixed scene of lit shapes on a plaza, with a sun, a camera and one turning box,
 * to see rendering at work. buildTestScene first sets the global render settings and links the sun
 * to them, then places the camera, and lets addShape create the objects. The SceneBuild argument
 * isn't used.
 */
#include "game/scenes/TestScene.h"

#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/RenderSettings.h"
#include "engine/scene/GameObject.h"
#include "game/scenes/TestSpinner.h"

namespace {

// Returns the renderer so that a caller can add more to the object; only the turning box makes use
// of that.
eng::MeshRenderer* addShape(const char* name, std::shared_ptr<eng::Mesh> mesh, glm::vec3 pos, glm::vec3 color,
                            float smoothness = 0.35f) {
    eng::GameObject* go = eng::GameObject::create(name);
    go->transform().setPosition(pos);
    auto* r = go->addComponent<eng::MeshRenderer>();
    r->mesh = std::move(mesh);
    r->setMaterial(eng::Material::lit(glm::vec4(color, 1.0f), smoothness));
    return r;
}

} // namespace

void buildTestScene(eng::SceneBuild&) {
    // Comes before the assignments below: the settings are global, so values left by another scene
    // would otherwise stay in force, and resetting later would wipe the fog, ambient light and sun
    // set here.
    eng::RenderSettings::reset();
    auto& rs = eng::RenderSettings::get();
    rs.fogStart = 40.0f;
    rs.fogEnd = 300.0f;
    rs.ambientLight = {0.24f, 0.25f, 0.29f};

    eng::GameObject* sun = eng::GameObject::create("Sun");
    sun->transform().setEulerAngles({48.0f, -35.0f, 0.0f});
    auto* light = sun->addComponent<eng::Light>();
    light->intensity = 1.25f;
    light->shadowStrength = 0.9f;
    rs.sun = light;

    eng::GameObject* cam = eng::GameObject::create("Main Camera");
    cam->setTag("MainCamera");
    cam->transform().setPosition({-7.5f, 5.5f, -12.0f});
    cam->transform().lookAt({0.5f, 0.8f, 1.5f});
    auto* camera = cam->addComponent<eng::Camera>();
    camera->fieldOfView = 55.0f;
    // Fog is complete at 300, well before the far plane at 500, so the ground fades out before it
    // is cut off.
    camera->farClipPlane = 500.0f;

    addShape("Ground", eng::Mesh::plane({1200.0f, 1200.0f}, 8), {0, 0, 0}, {0.46f, 0.58f, 0.36f}, 0.05f);
    // The plaza's top is at 0.05 + 0.05 = 0.1, and the shapes after it are raised to match: the
    // red box, 2 high, has its centre at 1.1. Changing the plaza's thickness means moving them
    // all.
    addShape("Plaza", eng::Mesh::box({14.0f, 0.1f, 12.0f}), {0.5f, 0.05f, 1.5f}, {0.78f, 0.76f, 0.72f}, 0.1f);
    addShape("Red box", eng::Mesh::box({2.0f, 2.0f, 2.0f}), {-3.0f, 1.1f, 0.0f}, {0.86f, 0.22f, 0.18f}, 0.55f);
    addShape("Blue box", eng::Mesh::box({1.5f, 3.0f, 1.5f}), {2.5f, 1.6f, 3.5f}, {0.20f, 0.42f, 0.85f}, 0.4f);
    addShape("Yellow box", eng::Mesh::box({1.2f, 1.2f, 1.2f}), {3.5f, 0.7f, -1.5f}, {0.95f, 0.78f, 0.20f}, 0.3f);
    addShape("Column", eng::Mesh::cylinder(0.5f, 4.0f, 32), {-1.0f, 2.1f, 5.5f}, {0.92f, 0.92f, 0.90f}, 0.2f);
    addShape("Ball", eng::Mesh::sphere(0.8f, 32, 20), {0.3f, 0.9f, -2.5f}, {0.95f, 0.95f, 0.97f}, 0.8f);
    auto* turning = addShape("Turning box", eng::Mesh::box({1.6f, 1.0f, 3.2f}), {-0.5f, 0.6f, 1.8f},
                             {0.15f, 0.70f, 0.55f}, 0.6f);
    auto* spinner = turning->gameObject()->addComponent<TestSpinner>();
    // One full turn takes 12 seconds.
    spinner->degreesPerSecond = 30.0f;
}
