#include "game/core/GameManager.h"

#include "engine/scene/GameObject.h"
#include "engine/scene/Log.h"
#include "engine/scene/Paths.h"
#include "engine/scene/Prefab.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Time.h"
#include "game/core/Catalogue.h"
#include "game/core/DataHandler.h"
#include "game/core/LevelLoaderHandler.h"

#include <algorithm>
#include <cmath>

eng::Ref<GameManager> GameManager::SINGLETON;
eng::Event<> GameManager::OnGameSceneEntered;
eng::Event<> GameManager::OnNetworkTimeStale;

void GameManager::awake() {
    if (SINGLETON && SINGLETON != this) {
        eng::destroy(gameObject());
        return;
    }
    SINGLETON = this;
    eng::dontDestroyOnLoad(gameObject());
    eng::SceneManager::sceneLoaded().add(this, &GameManager::OnSceneLoaded);
}

void GameManager::onDestroy() {
    if (SINGLETON != this) return;
    eng::SceneManager::sceneLoaded().remove(this, &GameManager::OnSceneLoaded);
    SINGLETON.reset();
}

const PersCarScripObj* GameManager::GetPersonalCarWithID(std::int32_t ID) const {
    for (auto& c : personalCars)
        if (c.carIndex == ID) return &c;
    return nullptr;
}

void GameManager::OnSceneLoaded(eng::Scene& scene) {
    const int index = scene.buildIndex();
    if (index == static_cast<int>(LevelLoaderHandler::Levels::Menu) ||
        index == static_cast<int>(LevelLoaderHandler::Levels::Intro)) {
        cancelInvoke();
        return;
    }
    if (DataHandler::data && DataHandler::data->realtimeReflections) BakeReflectionPrope();

    topPersCarStats = PersCarScripObj{};
    auto persistent = LoadPersonalCarCatalogue(eng::Paths::dataPath() / "personal_cars.json");
    if (!persistent.ok()) eng::logError(persistent.error);
    personalCars = std::move(persistent.value);
    auto cars = LoadCarCatalogue(eng::Paths::dataPath() / "cars.json");
    if (!cars.ok()) eng::logError(cars.error);
    existingCars = std::move(cars.value);

    for (auto& car : personalCars) {
        car.Setup();
        topPersCarStats.carCapacity = std::max(topPersCarStats.carCapacity, car.carCapacity);
        topPersCarStats.carPower = std::max(topPersCarStats.carPower, car.carPower);
        topPersCarStats.carWeight = std::max(topPersCarStats.carWeight, car.carWeight);
    }

    if (DataHandler::SINGLETON) DataHandler::SINGLETON->InizializeGameVariableOnNextFrame();
    OnGameSceneEntered.raise();
    invokeRepeating("SaveGameOnCloud", 0, 1, [this] { SaveGameOnCloud(); });
}

void GameManager::BakeReflectionPrope() {
    ++reflectionBakes;
}

void GameManager::GotoMenu() {
    eng::SceneManager::loadScene(static_cast<int>(LevelLoaderHandler::Levels::Menu));
}

void GameManager::StartGame() {
    // Starts the customer bus (when it has not started, no tutorial is pending and
    // the start-up window is closed) once those components exist.
}

int GameManager::GetPlayTime() const {
    return static_cast<int>(std::nearbyint(eng::Time::timeSinceLevelLoad()));
}

void GameManager::SaveGameOnCloud() {
    if (saveInterval <= 0) return;
    if (GetPlayTime() % saveInterval != 0) return;
    ++cloudSaveRequests;
    // The game-services component writes the cloud save from here once it exists.
}

void GameManager::ResetNetworkClockOutsideMenu() {
    const int index = eng::SceneManager::activeScene().buildIndex();
    if (index == static_cast<int>(LevelLoaderHandler::Levels::Menu) ||
        index == static_cast<int>(LevelLoaderHandler::Levels::Intro))
        return;
    OnNetworkTimeStale.raise();
}

void GameManager::onApplicationPause(bool paused) {
    if (paused) ResetNetworkClockOutsideMenu();
}

void GameManager::onApplicationFocus(bool focused) {
    if (!focused) ResetNetworkClockOutsideMenu();
}
