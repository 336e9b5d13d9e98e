#include "game/scenes/GameScenes.h"
#include "engine/scene/Log.h"
#include "game/customers/NpcDialogScripObj.h"
#include "game/scenes/CustomersBuilder.h"
#include "game/scenes/NewsBoard.h"
#include "game/scenes/PersonalCarShop.h"
#include "game/scenes/SceneryDetails.h"
#include "game/scenes/ServicesBuilder.h"
#include "game/scenes/TutorialBuilder.h"

#include "engine/math/Rotation.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/RenderSettings.h"
#include "engine/scene/Animator.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Paths.h"
#include "engine/scene/Prefab.h"
#include "engine/scene/Scene.h"
#include "engine/ui/Button.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Slider.h"
#include "game/content/GameArt.h"
#include "game/content/IconArt.h"
#include "game/content/SoundBank.h"
#include "game/content/TownBuilder.h"
#include "game/content/TownLayout.h"
#include "game/content/UiFactory.h"
#include "game/core/Catalogue.h"
#include "game/core/DataHandler.h"
#include "game/core/GameConfig.h"
#include "game/core/GameManager.h"
#include "game/core/LevelLoaderHandler.h"
#include "game/core/MessageHandler.h"
#include "game/core/SoundHandler.h"
#include "game/dealership/CarSpawnerHandler.h"
#include "game/dealership/DealershipModelHandler.h"
#include "game/dealership/ExposerHandler.h"
#include "game/dealership/ShopExposersHandler.h"
#include "game/dealership/SpecialDropHandler.h"
#include "game/driving/DrivableCar.h"
#include "game/driving/PlayerController.h"
#include "game/driving/PlayerPrefab.h"
#include "game/driving/RewardedAdService.h"
#include "game/market/CurrencyHandler.h"
#include "game/market/ShopHandler.h"
#include "game/online/InternetHandler.h"
#include "game/scene_utils/WalkableWorld.h"
#include "game/scenes/DealershipBuilder.h"
#include "game/traffic/TrafficBuilder.h"
#include "game/ui/ComputerBuilder.h"
#include "game/ui/ComputerViewCamera.h"
#include "game/ui/MessagePanelAnimator.h"
#include "game/ui/PauseMenuHandler.h"
#include "game/ui/UIHandler.h"

#include <algorithm>

using namespace uifactory;
using eng::ui::TextAnchor;

namespace {

void addSound() {
    auto* sound = eng::GameObject::create("Sound")->addComponent<SoundHandler>();
    SoundBank::get().applyTo(*sound);
}

void addEventSystem() {
    eng::GameObject::create("EventSystem")->addComponent<eng::ui::EventSystem>();
}

eng::Camera* addCamera(const char* name, glm::vec3 pos, glm::vec3 lookAt) {
    auto* go = eng::GameObject::create(name);
    go->setTag("MainCamera");
    go->transform().setPosition(pos);
    go->transform().lookAt(lookAt);
    auto* cam = go->addComponent<eng::Camera>();
    cam->farClipPlane = 600.0f;
    return cam;
}

eng::Light* addSun(glm::vec3 euler, float intensity, glm::vec3 color) {
    auto* go = eng::GameObject::create("Sun");
    go->transform().setEulerAngles(euler);
    auto* light = go->addComponent<eng::Light>();
    light->intensity = intensity;
    light->color = color;
    eng::RenderSettings::get().sun = light;
    return light;
}

// The persistent systems: the save store, the game manager and the network
// clock live from the loading screen to the end of the run. Entering the
// loading screen again makes a second set, which removes itself.
void addPersistentSystems() {
    auto* sys = eng::GameObject::create("GameSystems");
    auto* data = sys->addComponent<DataHandler>();
    data->hash = GameConfig().getString("save.passphrase");
    auto* manager = sys->addComponent<GameManager>();
    manager->saveInterval = std::max(1, GameConfig().getInt("game.saveInterval", 60));
    sys->addComponent<InternetHandler>()->UseNetwork(
        MakeRealNetworkService(GameConfig().getString("net.reachable", "auto")));
    eng::dontDestroyOnLoad(sys);
}

// The screen-space message panel: a dark rounded bar at the top with the
// sender's icon on the left and the text beside it.
MessageHandler* addScreenMessagePanel(eng::GameObject* owner) {
    auto* canvas = ScreenCanvas("ScreenMessages", 50);
    auto* root = canvas->gameObject();
    auto* panel = Rect(root, "MessagePanel", {0.5f, 1}, {0.5f, 1}, {0.5f, 1}, {0, -36}, {1180, 132});
    auto* group = panel->gameObject()->addComponent<eng::ui::CanvasGroup>();
    AddImage(panel, {1, 1, 1, 0.95f}, GameArt::Panel(), true)->setRaycastTarget(false);
    auto* icon = Rect(panel->gameObject(), "Icon", {0, 0.5f}, {0, 0.5f}, {0, 0.5f}, {22, 0}, {96, 96});
    auto* iconImage = AddImage(icon, {1, 1, 1, 1}, GameArt::SenderIcon(0));
    iconImage->setRaycastTarget(false);
    auto* textRect = Rect(panel->gameObject(), "Text", {0, 0}, {1, 1}, {0, 0.5f}, {0, 0}, {0, 0});
    textRect->setOffsetMin({140, 14});
    textRect->setOffsetMax({-28, -14});
    auto* text = AddText(textRect, "", 34, colors::text, TextAnchor::MiddleLeft, true);
    text->spriteAsset = GameArt::Emoticons();

    auto* animator = panel->gameObject()->addComponent<eng::Animator>();
    auto* look = panel->gameObject()->addComponent<MessagePanelAnimator>();
    look->animator = animator;
    look->group = group;
    look->panel = panel;
    look->shownPosition = {0, -36};

    auto* handler = owner->addComponent<MessageHandler>();
    handler->hold = PlayerController::LookAtDealershipHold();
    handler->panelAnimator = animator;
    handler->testoMessaggio = text;
    handler->iconaMessaggio = iconImage;
    for (const eng::Color32& c : MessageTypeColors())
        handler->coloriAvvisi.push_back(c);
    handler->iconeMittenti = GameArt::SenderIcons();
    return handler;
}

} // namespace

void RegisterGameScenes() {
    eng::SceneManager::registerScene(static_cast<int>(LevelLoaderHandler::Levels::Menu), "Menu",
                                     BuildMenuScene);
    eng::SceneManager::registerScene(static_cast<int>(LevelLoaderHandler::Levels::Intro), "Intro",
                                     BuildIntroScene);
    eng::SceneManager::registerScene(static_cast<int>(LevelLoaderHandler::Levels::Game), "Game",
                                     BuildGameScene);
}

void BuildMenuScene(eng::SceneBuild&) {
    eng::RenderSettings::reset();
    addPersistentSystems();
    addSound();
    addEventSystem();
    auto* cam = addCamera("Main Camera", {0, 1, -10}, {0, 1, 0});
    cam->clearFlags = eng::CameraClear::SolidColor;
    cam->backgroundColor = {0.04f, 0.08f, 0.15f, 1};

    auto* canvas = ScreenCanvas("LoadingCanvas");
    auto* root = canvas->gameObject();
    AddImage(Fill(root, "Background"), {1, 1, 1, 1}, GameArt::BackgroundGradient())->setRaycastTarget(false);
    AddImage(Rect(root, "Emblem", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 170}, {300, 300}),
             {1, 1, 1, 1}, GameArt::CarEmblem());
    AddText(Rect(root, "Title", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, -40}, {1400, 140}),
            "Autosalone", 116, colors::text, TextAnchor::MiddleCenter, true);
    AddText(Rect(root, "Subtitle", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, -125}, {1400, 60}),
            "Compra, esponi e vendi le auto dei tuoi sogni", 40, colors::textMuted);

    auto* info = AddText(Rect(root, "InfoText", {0.5f, 0}, {0.5f, 0}, {0.5f, 0}, {0, 200}, {1200, 60}), "",
                         38, colors::text, TextAnchor::MiddleCenter);
    auto* sliderRect = Rect(root, "LoadingSlider", {0.5f, 0}, {0.5f, 0}, {0.5f, 0.5f}, {0, 150}, {1000, 30});
    auto* slider = AddSlider(sliderRect, {1, 1, 1, 0.9f}, colors::accent, false, GameArt::SliderTrack(),
                             GameArt::SliderFill());
    slider->setInteractable(false);
    auto* percent = AddText(Rect(root, "LoadingText", {0.5f, 0}, {0.5f, 0}, {0, 0.5f}, {530, 150}, {220, 60}),
                            "0%", 36, colors::text, TextAnchor::MiddleLeft, true);
    auto* spinner = Rect(root, "LoadingImage", {1, 0}, {1, 0}, {0.5f, 0.5f}, {-120, 120}, {110, 110});
    AddImage(spinner, {1, 1, 1, 1}, GameArt::Spinner());

    auto* loader = root->addComponent<LevelLoaderHandler>();
    loader->InfoText = info;
    loader->LoadingText = percent;
    loader->LoadingSlider = slider;
    loader->LoadingImage = spinner;
}

void BuildGameScene(eng::SceneBuild& build) {
    eng::RenderSettings::reset();
    auto& rs = eng::RenderSettings::get();
    rs.fogStart = 90;
    rs.fogEnd = 520;
    rs.shadowDistance = 70;
    addSound();
    auto* events = eng::GameObject::create("EventSystem")->addComponent<eng::ui::EventSystem>();
    // The setting debug.night shows the town at dusk, where the cars' lamps tell (demos, screenshots).
    if (GameConfig().getBool("debug.night", false)) {
        rs.skyTop = {0.02f, 0.03f, 0.09f};
        rs.skyHorizon = {0.16f, 0.14f, 0.24f};
        rs.skyGround = {0.03f, 0.03f, 0.05f};
        rs.fogColor = {0.10f, 0.10f, 0.18f};
        rs.ambientLight = {0.05f, 0.06f, 0.10f};
        rs.skyLightIntensity = 0.3f;
        addSun({25, 150, 0}, 0.25f, {0.55f, 0.62f, 0.95f});
    } else {
        addSun({50, -30, 0}, 1.2f, {1.0f, 0.96f, 0.88f});
    }

    static const TownLayout layout = TownLayout::makeDefault();
    TownScene town = TownBuilder::build(layout);
    newsboard::Build(town);
    // The navmesh bake is a loading step of its own, so the loading bar moves while it runs.
    auto* walkable = eng::GameObject::create("WalkableWorld")->addComponent<WalkableWorld>();
    eng::Ref<WalkableWorld> walkableRef(walkable);
    build.addStep([walkableRef, geometry = town.navGeometry] {
        if (walkableRef) walkableRef->Bake(geometry);
    });

    // The player starts on the sidewalk in front of the first dealership; the
    // camera sits behind the figure's neck from the first frame on.
    auto* cam = addCamera("Main Camera", {0, 0, 0}, {0, 0, 1});
    cam->cullingMask &= ~(1u << ExposerHandler::kShopCarsLayer);
    glm::vec3 feet{0.0f};
    float heading = 0;
    // The setting debug.spawn starts the player at another named place of the town
    // (for demos and screenshots); at a laptop, the player stands in front of it.
    const std::string spawnName = GameConfig().getString("debug.spawn", "player.spawn");
    eng::GameObject* spawn =
        town.points.count(spawnName) ? town.point(spawnName) : town.point("player.spawn");
    if (spawn) {
        feet = spawn->transform().position();
        heading = spawn->transform().eulerAngles().y;
        if (spawnName.size() > 7 && spawnName.compare(spawnName.size() - 7, 7, ".laptop") == 0 &&
            town.points.count(spawnName)) {
            feet = glm::vec3(feet.x + 0.45f, TownLayout::kFloorHeight,
                             feet.z + 1.7f); // before the desk, the screen in view over the shoulder
            heading = 180;
        }
        if (spawnName.size() > 3 && spawnName.compare(spawnName.size() - 3, 3, ".tv") == 0 &&
            town.points.count(spawnName)) {
            // In the room before the television, looking at it.
            const glm::vec3 out = spawn->transform().rotation() * glm::vec3(0, 0, 1);
            feet = glm::vec3(feet.x + out.x * 1.8f, TownLayout::kFloorHeight, feet.z + out.z * 1.8f);
            heading += 180;
        }
        if (spawnName == "shop.screen" && town.points.count(spawnName)) {
            // On the lot before the kiosk, its screen in view.
            feet = glm::vec3(feet.x - 2.6f, TownLayout::kFloorHeight, feet.z);
            heading = 90;
        }
        if (spawnName == "shop.carSpawn") {
            // Beside the car, facing its door, rather than inside it.
            const glm::vec3 left = spawn->transform().rotation() * glm::vec3(-1, 0, 0);
            feet += left * 2.6f;
            heading += 90;
        }
        cam->transform().setPosition(feet + glm::vec3(0, 1.7f, 0));
        cam->transform().setRotation(spawn->transform().rotation());
    }
    PlayerController* player =
        playerprefab::BuildPlayer(playerprefab::BuildTouchControls(), feet + glm::vec3(0, 0.05f, 0), heading);
    eng::Ref<eng::Camera> camRef(cam);
    events->setRaySource([camRef](glm::vec2 screen, glm::vec3& origin, glm::vec3& direction) {
        eng::Camera* c = eng::Camera::main();
        if (!c) c = camRef.get();
        if (!c) return false;
        const eng::Ray ray = c->screenPointToRay(screen);
        origin = ray.origin;
        direction = ray.direction;
        return true;
    });

    // Traffic of the catalogue's models on the town's routes.
    static const auto models = LoadCarCatalogue(eng::Paths::dataPath() / "cars.json");
    traffic::SpawnTraffic(traffic::BuildRoutes(layout.routes), models.value,
                          std::clamp(GameConfig().getInt("traffic.cars", 20), 0, 40),
                          traffic::ObstacleMask());

    auto* economy = eng::GameObject::create("Economy");
    economy->addComponent<CurrencyHandler>();
    auto* shop = economy->addComponent<ShopHandler>();

    // The market's stands film their cars far below the town, out of every other view.
    std::vector<std::shared_ptr<eng::Texture>> pictures;
    auto* stands = eng::GameObject::create("MarketStands");
    stands->transform().setPosition({0, -200, 0});
    ShopExposersHandler::Build(stands, 8, pictures);
    // Stands, tablets, doors and a computer in every building; the one in use is shown
    // and filled when the game variables are initialised.
    DealershipModelHandler* dealerships = dealershipbuilder::Build(layout, town, shop, pictures);
    BuildSceneryDetails(layout); // shown by the details setting
    // A demo start somewhere else keeps its place instead of walking in.
    if (!GameConfig().getString("debug.spawn", "").empty()) dealerships->placePlayerOnActivate = false;

    // The screen-space panel sits on the reward wheel's object, where the
    // network component looks for it when the game manager enters the scene.
    auto* messages = eng::GameObject::create("ScreenMessageCenter");
    auto* drop = messages->addComponent<SpecialDropHandler>();
    MessageHandler* screenMessages = addScreenMessagePanel(messages);
    services::BuildGameServices(town, drop);
    BuildPauseMenu()->input = player->input;

    // The personal-car shop on the lot's kiosk, its test drives paid by a rewarded ad; the
    // car the player owns waits at the lot.
    if (CarSpawnerHandler* carShop =
            BuildPersonalCarShop(town, pictures, services::MakeRewardedAdService(), screenMessages))
        SpawnOwnedPersonalCar(*carShop, *player);

    // The customers: the bus on its road and the people it brings (a broken dialog file
    // has stopped the program before this).
    auto dialogs = LoadNpcDialogs(eng::Paths::dataPath() / "dialogs.json");
    if (!dialogs.ok()) eng::logError(dialogs.error);
    customers::BuildCustomers(
        town, dialogs.ok() ? std::make_shared<NpcDialogScripObj>(std::move(dialogs.value)) : nullptr);
    // After the customers: the tutorial speaks on their subtitle panel.
    tutorial::BuildTutorial(town);
}
