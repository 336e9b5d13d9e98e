/*
 * Assembles a bus from stretched unit boxes and four cylinder wheels under one root object, and
 * returns pointers to the parts a caller will want to turn, switch or repaint. Build places each
 * part in the body's local coordinates, measured from half the length and half the width, through
 * two small helpers that create a child object and give it a box. Meshes and materials come from
 * one set made on first use and shared by every bus. The lamp groups are left as created, so
 * lighting or hiding them is up to the caller.
 */
#include "game/content/BusModel.h"

#include "engine/physics/BoxCollider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshRenderer.h"
#include "engine/scene/GameObject.h"

#include <memory>

namespace {

// The cube has sides of 1, so the local scale of a part is also its size.
struct Look {
    std::shared_ptr<eng::Mesh> cube = eng::Mesh::box({1, 1, 1});
    std::shared_ptr<eng::Mesh> tyre = eng::Mesh::cylinder(0.5f, 1.0f, 12);
    std::shared_ptr<eng::Material> paint = eng::Material::lit({0.95f, 0.78f, 0.16f, 1}, 0.55f);
    std::shared_ptr<eng::Material> stripe = eng::Material::lit({0.95f, 0.96f, 0.97f, 1}, 0.4f);
    std::shared_ptr<eng::Material> glass = eng::Material::lit({0.10f, 0.14f, 0.18f, 1}, 0.9f);
    std::shared_ptr<eng::Material> dark = eng::Material::lit({0.12f, 0.12f, 0.13f, 1}, 0.2f);
    std::shared_ptr<eng::Material> rim = eng::Material::lit({0.75f, 0.76f, 0.78f, 1}, 0.7f);
    std::shared_ptr<eng::Material> lampOff = eng::Material::lit({0.35f, 0.30f, 0.25f, 1}, 0.6f);
    std::shared_ptr<eng::Material> headLamp = emissive({1.0f, 0.97f, 0.88f}, {1.0f, 0.95f, 0.8f});
    std::shared_ptr<eng::Material> brakeLamp = emissive({0.85f, 0.05f, 0.04f}, {1.0f, 0.06f, 0.03f});
    std::shared_ptr<eng::Material> blinkLamp = emissive({1.0f, 0.55f, 0.05f}, {1.0f, 0.5f, 0.02f});
    std::shared_ptr<eng::Material> sign = emissive({0.2f, 0.9f, 0.3f}, {0.2f, 0.9f, 0.3f});

    // Static because the member initialisers above call it while the Look itself is still being
    // built.
    static std::shared_ptr<eng::Material> emissive(glm::vec3 color, glm::vec3 glow) {
        auto m = eng::Material::lit(glm::vec4(color, 1), 0.8f);
        m->kind = eng::MaterialKind::Emissive;
        m->emission = glow;
        return m;
    }
};

// Built on the first call rather than at program start, and kept until exit, so the shared meshes
// and materials outlive each bus.
const Look& look() {
    static const Look l;
    return l;
}

// The parent is dereferenced, so it must not be null here, unlike the parent given to Build.
eng::GameObject* node(eng::GameObject* parent, const char* name, glm::vec3 pos) {
    auto* go = eng::GameObject::create(name, &parent->transform());
    go->transform().setLocalPosition(pos);
    return go;
}

// The size is set as scale on the box's own object and would stretch anything parented to it, so
// groups such as wheels and lamps hang from unscaled nodes instead.
eng::MeshRenderer* box(eng::GameObject* parent, const char* name, const std::shared_ptr<eng::Material>& mat,
                       glm::vec3 centre, glm::vec3 size) {
    auto* go = node(parent, name, centre);
    go->transform().setLocalScale(size);
    auto* r = go->addComponent<eng::MeshRenderer>();
    r->mesh = look().cube;
    r->setMaterial(mat);
    return r;
}

} // namespace

BusModel BusModel::Build(eng::GameObject* parent, int colliderLayer) {
    const Look& L = look();
    BusModel bus;
    auto* body = eng::GameObject::create("Autobus", parent ? &parent->transform() : nullptr);
    bus.body = body;
    const float hx = kLength / 2, hz = kWidth / 2;
    // The skirt fills 0.45 to 1.35 and the roof slab 2.7 to 3.1; the window band between them is
    // 1.3 high around 2.05, so it spans 1.4 to 2.7.
    const float floorY = 0.45f, roofY = kHeight;

    // Painted shell in three pieces: the skirt, the pillars between the windows, the roof.
    bus.paint.push_back(
        box(body, "Carrozzeria", L.paint, {0, (floorY + 1.35f) / 2, 0}, {kLength, 1.35f - floorY, kWidth}));
    bus.paint.push_back(
        box(body, "Tetto", L.paint, {0, roofY - 0.2f, 0}, {kLength - 0.1f, 0.4f, kWidth - 0.04f}));
    // Spans 1.35 to 1.45 and so hides the gap between skirt and glass. The extra 0.02 keeps its
    // faces from lying in the same plane as the skirt's.
    box(body, "Fascia", L.stripe, {0, 1.4f, 0}, {kLength + 0.02f, 0.1f, kWidth + 0.02f});
    // Window band all round, split by painted pillars.
    box(body, "Finestrini", L.glass, {0.1f, 2.05f, 0}, {kLength - 0.3f, 1.3f, kWidth - 0.06f});
    // Gives pillars at x = -3.1, -1.5, 0.1, 1.7 and 3.3. Each box runs through the whole width and
    // sticks out of the narrower glass on both sides, so one serves left and right.
    for (float x = -hx + 2.2f; x < hx - 0.5f; x += 1.6f)
        bus.paint.push_back(box(body, "Montante", L.paint, {x, 2.05f, 0}, {0.14f, 1.3f, kWidth + 0.01f}));
    bus.paint.push_back(box(body, "Retro", L.paint, {hx - 0.1f, 2.05f, 0}, {0.22f, 1.3f, kWidth + 0.01f}));
    // The windscreen leans out a little; a dark route sign sits above it.
    box(body, "Parabrezza", L.glass, {-hx + 0.02f, 1.95f, 0}, {0.08f, 1.5f, kWidth - 0.2f});
    box(body, "Indicatore", L.dark, {-hx + 0.03f, 2.85f, 0}, {0.08f, 0.32f, kWidth - 0.5f});
    box(body, "Linea", L.sign, {-hx - 0.01f, 2.85f, 0}, {0.02f, 0.18f, 1.1f});
    // Two doors on the kerb side, dark glass in a frame.
    for (float x : {-hx + 1.1f, 0.6f}) {
        // The frame's outer face is at hz + 0.03 and the pane's at hz + 0.04, so the glass shows
        // in front.
        box(body, "Porta", L.dark, {x, 1.55f, hz + 0.01f}, {1.2f, 2.3f, 0.04f});
        box(body, "PortaVetro", L.glass, {x, 1.75f, hz + 0.03f}, {1.0f, 1.7f, 0.02f});
    }
    box(body, "Paraurti", L.dark, {-hx - 0.05f, 0.55f, 0}, {0.15f, 0.3f, kWidth});
    box(body, "ParaurtiPost", L.dark, {hx + 0.05f, 0.55f, 0}, {0.15f, 0.3f, kWidth});
    for (float z : {-hz + 0.35f, hz - 0.35f}) {
        box(body, "Faro", L.headLamp, {-hx - 0.04f, 0.9f, z}, {0.06f, 0.22f, 0.4f});
        box(body, "FanaleSpento", L.lampOff, {hx + 0.02f, 1.0f, z}, {0.06f, 0.3f, 0.3f});
    }

    // The lit lamps reach 0.02 further back than the unlit ones at the same place, so showing this
    // group covers those and hiding it uncovers them.
    auto* brake = node(body, "LuciStop", {0, 0, 0});
    for (float z : {-hz + 0.35f, hz - 0.35f})
        box(brake, "Stop", L.brakeLamp, {hx + 0.05f, 1.0f, z}, {0.04f, 0.3f, 0.3f});
    bus.brakeLights = brake;
    // Blinkers: front and rear corners, and a repeater on the side.
    auto blinker = [&](const char* name, float side) {
        // A side of 1 means local +z and -1 means -z. One node holds all three lamps, so switching
        // it blinks the whole side.
        auto* b = node(body, name, {0, 0, 0});
        const float z = side * (hz - 0.12f);
        box(b, "Freccia", L.blinkLamp, {-hx - 0.05f, 0.9f, z}, {0.05f, 0.18f, 0.2f});
        box(b, "Freccia", L.blinkLamp, {hx + 0.05f, 1.3f, z}, {0.05f, 0.18f, 0.2f});
        box(b, "Freccia", L.blinkLamp, {-hx + 0.6f, 1.1f, side * (hz + 0.02f)}, {0.25f, 0.1f, 0.02f});
        return b;
    };
    bus.blinkerRight = blinker("FrecciaDestra", 1);
    bus.blinkerLeft = blinker("FrecciaSinistra", -1);

    // Wheels: the cylinder's own y is turned onto the bus's z, the axle.
    for (glm::vec2 at : {glm::vec2(-hx + 1.9f, -hz + 0.2f), glm::vec2(-hx + 1.9f, hz - 0.2f),
                         glm::vec2(hx - 2.2f, -hz + 0.2f), glm::vec2(hx - 2.2f, hz - 0.2f)}) {
        auto* w = node(body, "Ruota", {at.x, 0.5f, at.y});
        w->transform().setLocalEulerAngles({90, 0, 0});
        auto* tyre = node(w, "Gomma", {0, 0, 0});
        // The squash along the axle is on this child, not on the wheel node, or the rim bars would
        // be flattened with it.
        tyre->transform().setLocalScale({1.0f, 0.36f, 1.0f});
        auto* r = tyre->addComponent<eng::MeshRenderer>();
        r->mesh = L.tyre;
        r->setMaterial(L.dark);
        // Rim spokes make the turning visible.
        box(w, "Cerchio", L.rim, {0, 0, 0}, {0.6f, 0.38f, 0.12f});
        box(w, "Cerchio", L.rim, {0, 0, 0}, {0.12f, 0.38f, 0.6f});
        bus.wheels.push_back(w);
    }

    // Shorter than the model so the bus's own obstacle check ahead of it never finds itself.
    auto* solid = node(body, "Scocca", {0, 1.7f, 0});
    solid->setLayer(colliderLayer);
    // The box is 10.0 long against the model's 10.6, ending 0.3 short of nose and tail, and
    // reaches from 0.4 to 3.0 above the ground.
    solid->addComponent<eng::BoxCollider>()->setSize({kLength - 0.6f, 2.6f, kWidth});
    // Kinematic, so the bus goes where code moves it and is not pushed by collisions or gravity.
    solid->addComponent<eng::Rigidbody>()->setIsKinematic(true);
    bus.collider = solid;
    return bus;
}
