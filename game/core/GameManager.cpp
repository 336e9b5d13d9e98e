/*
 * Drives the start of the game scene from the scene-loaded event. Each load outside the menu and
 * intro rereads the catalogues, recomputes the top statistics and schedules the delayed steps: the
 * store's notices, the game start and the cloud-save tick. Other components are reached mostly
 * through static events, so they subscribe without this class knowing them. The object survives
 * scene loads, so its timers must be cancelled on the way back to the menu.
 */
#include "game/core/GameManager.h"

#include "engine/render/ReflectionProbe.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Log.h"
#include "engine/scene/Paths.h"
#include "engine/scene/Prefab.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Time.h"
#include "game/core/Catalogue.h"
#include "game/core/DataHandler.h"
#include "game/core/LevelLoaderHandler.h"
#include "game/core/MessageHandler.h"

#include <algorithm>
#include <cmath>

eng::Ref<GameManager> GameManager::SINGLETON;
eng::Event<> GameManager::OnGameSceneEntered;
eng::Event<> GameManager::OnNetworkTimeStale;
eng::Event<> GameManager::OnGameStarted;

void GameManager::awake() {
    // A second instance destroys its object and returns before subscribing, so each event is
    // handled once.
    if (SINGLETON && SINGLETON != this) {
        eng::destroy(gameObject());
        return;
    }
    SINGLETON = this;
    eng::dontDestroyOnLoad(gameObject());
    eng::SceneManager::sceneLoaded().add(this, &GameManager::OnSceneLoaded);
    DataHandler::OnNotice.add(this, &GameManager::ShowStoreNotices);
}

void GameManager::onDestroy() {
    // A rejected duplicate also ends up here; without this test it would clear the SINGLETON of
    // the surviving instance.
    if (SINGLETON != this) return;
    eng::SceneManager::sceneLoaded().remove(this, &GameManager::OnSceneLoaded);
    DataHandler::OnNotice.remove(this, &GameManager::ShowStoreNotices);
    SINGLETON.reset();
}

// The pointer leads into personalCars, which the next game scene load replaces, so it must not be
// kept across loads.
const PersCarScripObj* GameManager::GetPersonalCarWithID(std::int32_t ID) const {
    for (auto& c : personalCars)
        if (c.carIndex == ID) return &c;
    return nullptr;
}

void GameManager::OnSceneLoaded(eng::Scene& scene) {
    const int index = scene.buildIndex();
    if (index == static_cast<int>(LevelLoaderHandler::Levels::Menu) ||
        index == static_cast<int>(LevelLoaderHandler::Levels::Intro)) {
        // Stops the cloud-save tick and a StartGame still pending, which would otherwise run on in
        // the menu.
        cancelInvoke();
        return;
    }
    const std::vector<eng::ReflectionProbe*>& probes = eng::ReflectionProbe::all();
    reflection = probes.empty() ? nullptr : probes.front();
    if (DataHandler::data && DataHandler::data->realtimeReflections) BakeReflectionPrope();

    // Starts afresh, or maxima from the previous load would carry over.
    topPersCarStats = PersCarScripObj{};
    auto persistent = LoadPersonalCarCatalogue(eng::Paths::dataPath() / "personal_cars.json");
    if (!persistent.ok()) eng::logError(persistent.error);
    personalCars = std::move(persistent.value);
    auto cars = LoadCarCatalogue(eng::Paths::dataPath() / "cars.json");
    if (!cars.ok()) eng::logError(cars.error);
    existingCars = std::move(cars.value);

    for (auto& car : personalCars) {
        // Setup runs first, so the maxima see what it changes. Each maximum is taken on its own:
        // cars of power 100, weight 900 and power 80, weight 1200 give 100 and 1200, a pair no
        // single car has.
        car.Setup();
        topPersCarStats.carCapacity = std::max(topPersCarStats.carCapacity, car.carCapacity);
        topPersCarStats.carPower = std::max(topPersCarStats.carPower, car.carPower);
        topPersCarStats.carWeight = std::max(topPersCarStats.carWeight, car.carWeight);
    }

    if (DataHandler::SINGLETON) DataHandler::SINGLETON->InizializeGameVariableOnNextFrame();
    // What the load found waited for this scene's panel; a frame later, once
    // the panel has started (its start clears it).
    invoke("ShowStoreNotices", eng::Time::deltaTime(), [this] { ShowStoreNotices(); });
    // Raised within the load itself, so its listeners run before the delayed StartGame below.
    OnGameSceneEntered.raise();
    // Nothing keeps the game from starting but the tutorial: start once the
    // start-of-game step has filled the dealership.
    invoke("StartGame", 0.1f, [this] { StartGame(); });
    invokeRepeating("SaveGameOnCloud", 0, 1, [this] { SaveGameOnCloud(); });
}

eng::Event<> GameManager::OnCloudSaveDue;
void GameManager::ShowStoreNotices() {
    eng::GameObject* holder = eng::GameObject::findWithTag(MessageHandler::kScreenPanelTag);
    MessageHandler* panel = holder ? holder->getComponent<MessageHandler>() : nullptr;
    // Leaving before TakeNotices matters, because that call forgets the texts it hands over.
    if (!panel || !DataHandler::SINGLETON) return; // they wait for the game scene
    for (const std::string& text : DataHandler::SINGLETON->TakeNotices())
        panel->SendMessageToUser(MittenteMessaggio::Bug, TipiDiMessaggio::Errore, text, 10);
}

void GameManager::BakeReflectionPrope() {
    ++reflectionBakes;
    // Every showroom has its probe; a hidden one renders once its building is shown.
    for (eng::ReflectionProbe* probe : eng::ReflectionProbe::all())
        probe->RenderProbe();
}

void GameManager::EnableReflectionProbes(bool on) {
    for (eng::ReflectionProbe* probe : eng::ReflectionProbe::all())
        probe->setEnabled(on);
}

void GameManager::GotoMenu() {
    eng::SceneManager::loadScene(static_cast<int>(LevelLoaderHandler::Levels::Menu));
}

void GameManager::StartGame() {
    // Nothing here tries again after an early return: once the window closes or the tutorial ends,
    // StartGame has to be called anew. It keeps no memory of earlier starts, so each call that
    // passes raises the event.
    if (!DataHandler::data || startupWindowOpen) return;
    // A pending tutorial holds the customers back only while there is a tutorial to finish.
    if (DataHandler::data->hasToTutorial && tutorialAvailable) return;
    OnGameStarted.raise();
}

int GameManager::GetPlayTime() const {
    return static_cast<int>(std::nearbyint(eng::Time::timeSinceLevelLoad()));
}

void GameManager::SaveGameOnCloud() {
    // Also keeps the remainder below from dividing by zero.
    if (saveInterval <= 0) return;
    // With an interval of 60 this passes at 0, 60 and 120 seconds of play. Zero counts, so a tick
    // in the first half second after a load already asks for a save.
    if (GetPlayTime() % saveInterval != 0) return;
    ++cloudSaveRequests;
    OnCloudSaveDue.raise();
}

void GameManager::ResetNetworkClockOutsideMenu() {
    const int index = eng::SceneManager::activeScene().buildIndex();
    if (index == static_cast<int>(LevelLoaderHandler::Levels::Menu) ||
        index == static_cast<int>(LevelLoaderHandler::Levels::Intro))
        return;
    OnNetworkTimeStale.raise();
}

// Only leaving raises the event; coming back does nothing here. A pause and a loss of focus may
// both arrive for one departure, so listeners must bear hearing it twice.
void GameManager::onApplicationPause(bool paused) {
    if (paused) ResetNetworkClockOutsideMenu();
}

void GameManager::onApplicationFocus(bool focused) {
    if (!focused) ResetNetworkClockOutsideMenu();
}
