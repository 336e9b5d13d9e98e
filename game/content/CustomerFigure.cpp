/*
 * Turns the player's figure into a customer with its own colours and height. Build lets
 * PlayerFigure make the object tree, then walks it and picks a material for each renderer by the
 * name of its object. The names matched here therefore have to agree with those PlayerFigure gives
 * its parts. After that, update only translates the animator's "IsWalking" flag into the other
 * parameters.
 */
#include "game/content/CustomerFigure.h"

#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"
#include "engine/scene/Animator.h"
#include "engine/scene/GameObject.h"
#include "game/content/PlayerFigure.h"

#include <functional>
#include <memory>
#include <string>

namespace {

// The values index the material array in Build, so their order has to match it. Keep stays last
// because it has no material there.
enum class Slot { Skin, Hair, Top, Trousers, Shoes, Keep };

// Matching is exact and case-sensitive. A name not listed falls through to Keep, so a renamed part
// silently retains the player's material instead of failing.
Slot SlotOf(const std::string& part) {
    for (const char* s : {"Forearm", "Hand", "Face", "NeckSkin", "Nose", "LeftEar", "RightEar"})
        if (part == s) return Slot::Skin;
    if (part == "Hair" || part == "Fringe") return Slot::Hair;
    for (const char* s : {"Shoulder", "Sleeve", "Torso", "Chest"})
        if (part == s) return Slot::Top;
    for (const char* s : {"Thigh", "Shin", "Hips"})
        if (part == s) return Slot::Trousers;
    if (part == "Shoe") return Slot::Shoes;
    return Slot::Keep;
}

// Depth first, parent before children, starting with `t` itself; the root is therefore offered to
// `fn` as well.
void Visit(eng::Transform& t, const std::function<void(eng::GameObject&)>& fn) {
    fn(*t.gameObject());
    for (eng::Transform* c : t.children())
        Visit(*c, fn);
}

} // namespace

// Each entry lists skin, hair, top, trousers, shoes and then height, in the member order of Look.
// Built on the first call and kept, so returned references stay valid.
const std::vector<CustomerFigure::Look>& CustomerFigure::Looks() {
    // Skin from fair to dark; clothes of clearly different colours.
    static const std::vector<Look> looks{
        {{0.96f, 0.80f, 0.68f},
         {0.85f, 0.70f, 0.35f},
         {0.20f, 0.45f, 0.80f},
         {0.25f, 0.25f, 0.28f},
         {0.30f, 0.18f, 0.10f},
         1.00f},
        {{0.78f, 0.57f, 0.42f},
         {0.10f, 0.08f, 0.07f},
         {0.85f, 0.18f, 0.20f},
         {0.82f, 0.76f, 0.62f},
         {0.95f, 0.95f, 0.95f},
         0.96f},
        {{0.45f, 0.30f, 0.20f},
         {0.06f, 0.05f, 0.05f},
         {0.95f, 0.85f, 0.25f},
         {0.15f, 0.20f, 0.40f},
         {0.12f, 0.12f, 0.12f},
         1.05f},
        {{0.90f, 0.72f, 0.58f},
         {0.55f, 0.20f, 0.08f},
         {0.25f, 0.65f, 0.35f},
         {0.35f, 0.28f, 0.22f},
         {0.55f, 0.35f, 0.20f},
         0.93f},
        {{0.62f, 0.44f, 0.30f},
         {0.75f, 0.75f, 0.78f},
         {0.55f, 0.30f, 0.65f},
         {0.20f, 0.20f, 0.22f},
         {0.10f, 0.10f, 0.10f},
         0.98f},
        {{0.98f, 0.86f, 0.76f},
         {0.30f, 0.18f, 0.10f},
         {0.95f, 0.95f, 0.96f},
         {0.55f, 0.10f, 0.12f},
         {0.90f, 0.30f, 0.30f},
         1.02f},
        {{0.34f, 0.22f, 0.15f},
         {0.20f, 0.12f, 0.08f},
         {0.10f, 0.55f, 0.60f},
         {0.80f, 0.80f, 0.82f},
         {0.25f, 0.25f, 0.60f},
         1.07f},
        {{0.85f, 0.65f, 0.50f},
         {0.92f, 0.85f, 0.60f},
         {0.98f, 0.50f, 0.65f},
         {0.12f, 0.12f, 0.14f},
         {0.95f, 0.90f, 0.85f},
         0.94f},
    };
    return looks;
}

CustomerFigure* CustomerFigure::Build(eng::GameObject* parent, const Look& look) {
    PlayerFigure* fig = PlayerFigure::Build(parent);
    eng::GameObject* root = fig->gameObject();
    root->setName("CustomerModel");
    // Scaling the root carries every child with it: a height of 0.93 shrinks the whole person to
    // 93 %, not just its length.
    root->transform().setLocalScale(glm::vec3(look.height));
    // One material per slot for this figure; the player's shared ones stay as they are.
    auto make = [](glm::vec3 c, float smooth) { return eng::Material::lit(glm::vec4(c, 1), smooth); };
    // Listed in Slot order, from Skin at 0 to Shoes at 4. They are created anew per call, so
    // recolouring one customer's top does not touch another customer.
    const std::shared_ptr<eng::Material> mats[] = {make(look.skin, 0.25f), make(look.hair, 0.35f),
                                                   make(look.top, 0.2f), make(look.trousers, 0.15f),
                                                   make(look.shoes, 0.3f)};
    auto* customer = root->addComponent<CustomerFigure>();
    customer->animator = fig->animator;
    Visit(root->transform(), [&](eng::GameObject& go) {
        const Slot s = SlotOf(go.name());
        // Must come before the array access: Keep is 5, one past the last material.
        if (s == Slot::Keep) return;
        if (auto* r = go.getComponent<eng::MeshRenderer>()) {
            r->setMaterial(mats[static_cast<int>(s)]);
            // Sleeves, shoulders, torso and chest are collected here because they share one
            // material, which lets other code reach the whole shirt through this list.
            if (s == Slot::Top) customer->topRenderers.push_back(r);
        }
    });
    return customer;
}

// "IsWalking" is read and never written here. With the default pace, true gives Speed 1.4 and
// MotionSpeed 1, and false gives 0 for both. Without an animator nothing happens.
void CustomerFigure::update() {
    eng::Animator* a = animator.get();
    if (!a) return;
    const bool walking = a->getBool("IsWalking");
    a->setFloat("Speed", walking ? walkSpeed : 0.0f);
    a->setFloat("MotionSpeed", walking ? 1.0f : 0.0f);
    // Set on every update, whether the customer walks or stands, since nothing here tests for
    // ground contact.
    a->setBool("Grounded", true);
}
