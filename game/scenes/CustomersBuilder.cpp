/*
 * Assembles the subtitle panel, the bus and the customer templates from code and wires their
 * components together. BuildCustomers adds the subtitles first, needs the three bus points to go
 * on, and fills the bus handler before switching it off. Each template is a function that builds a
 * fresh figure when it is instantiated, while the dialog object is shared between them and carries
 * the speech bubble template. The UIHandler and the DealershipModelHandler are looked up in the
 * scene, so they have to exist already for the links to be made.
 */
#include "game/scenes/CustomersBuilder.h"

#include "engine/audio/AudioSource.h"
#include "engine/nav/NavMeshAgent.h"
#include "engine/physics/BoxCollider.h"
#include "engine/render/MeshRenderer.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Prefab.h"
#include "engine/scene/Runtime.h"
#include "engine/ui/Canvas.h"
#include "game/content/BusModel.h"
#include "game/content/CustomerFigure.h"
#include "game/content/GameArt.h"
#include "game/content/SoundBank.h"
#include "game/content/TownBuilder.h"
#include "game/content/UiFactory.h"
#include "game/core/Layers.h"
#include "game/customers/BusHandler.h"
#include "game/customers/NpcDialogScripObj.h"
#include "game/customers/NpcHandler.h"
#include "game/customers/SubtitlesHandler.h"
#include "game/dealership/DealershipModelHandler.h"
#include "game/driving/DrivableCar.h"
#include "game/driving/VehicleLights.h"
#include "game/scene_utils/AnimationOptimizer.h"
#include "game/scene_utils/ColorRandomizer.h"
#include "game/ui/UIHandler.h"

#include <glm/gtc/quaternion.hpp>

using namespace uifactory;

namespace customers {

namespace {

void AddSubtitlePanel() {
    auto* canvas = ScreenCanvas("Sottotitoli", 40);
    // Between the walking stick (and the pause menu's "Indietro" at the computer) on the left
    // and "Salta" / "Corri" on the right, so it covers none of them.
    auto* panel =
        Rect(canvas->gameObject(), "SubtitlePanel", {0.5f, 0}, {0.5f, 0}, {0.5f, 0}, {70, 40}, {1200, 150});
    // Raycasts are off so that the panel, which only shows text, does not take touches meant for
    // what lies under it.
    AddImage(panel, colors::panel, GameArt::Panel(), true)->setRaycastTarget(false);
    auto* text = AddText(Fill(panel->gameObject(), "Text", 24), "", 40, colors::text,
                         eng::ui::TextAnchor::MiddleCenter);
    text->spriteAsset = GameArt::Emoticons();
    // The handler sits on the canvas and not on the panel it is given, so switching the panel off
    // leaves the handler running.
    auto* handler = canvas->gameObject()->addComponent<SubtitlesHandler>();
    handler->subtitlesObject = panel->gameObject();
    // The computer keeps the same widget (the tutorial writes through it).
    if (auto* ui = eng::Runtime::get().findObjectOfType<UIHandler>(true)) ui->subtitlesText = text;
}

// The look and the dialogs are captured by value, so the template can outlive the caller's list;
// the dialogs stay one shared object.
eng::Prefab CustomerPrefab(const CustomerFigure::Look& look, int number,
                           const std::shared_ptr<const NpcDialogScripObj>& dialogs) {
    return {"Cliente" + std::to_string(number), [look, number, dialogs] {
                auto* root = eng::GameObject::create("Cliente" + std::to_string(number));
                root->setLayer(kCustomerLayer);
                CustomerFigure* figure = CustomerFigure::Build(root, look);
                // The bus gives each customer it lets off a shirt of a new colour.
                auto* clothes = root->addComponent<ColorRandomizer>();
                for (const auto& r : figure->topRenderers)
                    clothes->meshesToRandomize.push_back(r);
                // One entry, so only material slot 0 of the top renderers is recoloured; further
                // slots keep their material.
                clothes->randomizableColor = {true};
                // The walk cycle runs only while the customer is on screen.
                if (auto* seen = root->getComponentInChildren<eng::MeshRenderer>()) {
                    // The visibility calls go to the object that has the renderer, so the
                    // optimizer is put there and not on the root; the first renderer found stands
                    // for the whole figure.
                    auto* culling = seen->gameObject()->addComponent<AnimationOptimizer>();
                    culling->animator = figure->animator;
                }
                auto* agent = root->addComponent<eng::NavMeshAgent>();
                agent->speed = 1.4f;
                agent->angularSpeed = 360;
                agent->radius = 0.35f;
                // The look's height scales only the collider's height: a factor of 1.1 gives 1.8 *
                // 1.1 = 1.98, with width and depth unchanged.
                root->addComponent<eng::BoxCollider>()->setSize({0.55f, 1.8f * look.height, 0.4f});
                auto* steps = root->addComponent<eng::AudioSource>();
                steps->setClip(SoundBank::get().walkClip);
                steps->loop = true;
                // The looping step sound has to be started by code, so a customer is not heard
                // walking the moment it appears.
                steps->playOnAwake = false;
                steps->spatialBlend = 1;
                steps->maxDistance = 25;
                auto* npc = root->addComponent<NpcHandler>();
                npc->navMeshAgent = agent;
                npc->animator = figure->animator;
                npc->audioSource = steps;
                npc->dialogContainer = dialogs;
                return root;
            }};
}

} // namespace

// Sets the template on the dialog object itself, so whoever shares that object gets the same
// bubble. At 260 pixels per unit the 620 by 150 panel is about 2.4 by 0.6 units.
void AddSpeechBubble(NpcDialogScripObj& dialogs) {
    dialogs.dialogOnTheFlyPrefab = {
        "Fumetto", [] {
            auto* root = eng::GameObject::create("Fumetto");
            auto* canvas = WorldCanvas("Pannello", {620, 150}, 260);
            eng::GameObject* panel = canvas->gameObject();
            panel->transform().setParent(&root->transform(), false);
            // A world canvas reads looking along its +z; the root's +z
            // points at the player, so the panel turns round.
            panel->transform().setLocalRotation(glm::angleAxis(glm::pi<float>(), glm::vec3(0, 1, 0)));
            // The background is the panel's own picture, so it draws
            // under the text, which must be the panel's child 0.
            auto* face = panel->getComponent<eng::ui::RectTransform>();
            if (!face) face = panel->addComponent<eng::ui::RectTransform>();
            AddImage(face, colors::panelLight, GameArt::Button(), true)->setRaycastTarget(false);
            auto* text = AddText(Fill(panel, "Testo", 18), "", 34, colors::textDark,
                                 eng::ui::TextAnchor::MiddleCenter, true);
            text->spriteAsset = GameArt::Emoticons();
            return root;
        }};
}

BusHandler* BuildCustomers(const TownScene& town, std::shared_ptr<NpcDialogScripObj> dialogs) {
    AddSubtitlePanel();
    eng::GameObject* start = town.point("bus.start");
    eng::GameObject* stop = town.point("bus.stop");
    eng::GameObject* end = town.point("bus.end");
    // Without all three points there is no bus and no customer and the caller gets null, but the
    // subtitle panel above has already been made.
    if (!start || !stop || !end) return nullptr;

    auto* root = eng::GameObject::create("BusHandler");
    auto* bus = root->addComponent<BusHandler>();
    BusModel model = BusModel::Build(root, kVehicleLayer);
    model.body->transform().setEulerAngles({0, -90, 0});
    bus->body = model.body;
    for (eng::GameObject* w : model.wheels)
        bus->wheels.push_back(w);
    bus->start = start;
    bus->busStop = stop;
    bus->end = end;
    // Customers step off at the front door, onto the sidewalk.
    auto* exit = eng::GameObject::create("BusExit", &model.body->transform());
    // Measured from one end of the body: for a length of 10 the x is -5 + 1.1 = -3.9. As a child
    // of the body the exit moves with the bus.
    exit->transform().setLocalPosition({-BusModel::kLength / 2 + 1.1f, 0.15f, 2.85f});
    bus->busExit = exit;

    auto* lights = root->addComponent<VehicleLights>();
    lights->brakeLights = model.brakeLights;
    lights->blinkerLeft = model.blinkerLeft;
    lights->blinkerRight = model.blinkerRight;
    bus->vehicleLights = lights;
    auto* paint = root->addComponent<ColorRandomizer>();
    for (eng::MeshRenderer* r : model.paint)
        paint->meshesToRandomize.push_back(r);
    paint->randomizableColor = {true};
    bus->randomizer = paint;

    auto* engine = model.body->addComponent<eng::AudioSource>();
    engine->setClip(SoundBank::get().engineClip);
    engine->loop = true;
    engine->playOnAwake = false;
    engine->spatialBlend = 1;
    engine->minDistance = 4;
    engine->maxDistance = 120;
    engine->volume = 0.7f;
    bus->audioSource = engine;
    // A bit mask with one bit per layer, so the bus checks for other vehicles and for customers.
    bus->obstacleLayersToCheck = (1u << kVehicleLayer) | (1u << kCustomerLayer);

    if (dialogs) {
        AddSpeechBubble(*dialogs);
        const auto& looks = CustomerFigure::Looks();
        for (size_t i = 0; i < looks.size(); ++i)
            bus->npcPrefabs.push_back(CustomerPrefab(looks[i], static_cast<int>(i + 1), dialogs));
    }
    // Building 1's interval; later buildings bring their own.
    if (auto* buildings = eng::Runtime::get().findObjectOfType<DealershipModelHandler>(true))
        bus->comeIntervalSeconds = buildings->firstBusWaitTime;
    // Off the road until the game starts it.
    bus->SwitchState(false);
    return bus;
}

} // namespace customers
