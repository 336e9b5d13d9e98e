#pragma once
// Reacts to every scene load: on entering the game it loads the car catalogues,
// derives the top personal-car statistics, starts the start-of-game steps and
// the once-a-second cloud-save trigger. Lives for the whole run.
#include "engine/render/ReflectionProbe.h"
#include "engine/scene/Component.h"
#include "engine/scene/Event.h"
#include "engine/scene/Object.h"
#include "game/core/CarScripObj.h"
#include "game/core/PersCarScripObj.h"

#include <cstdint>
#include <functional>
#include <vector>

namespace eng {
class Scene;
}

class GameManager : public eng::Component {
  public:
    static eng::Ref<GameManager> SINGLETON;
    /// Raised on entering the game scene, once the catalogues are loaded and the
    /// start-of-game steps are scheduled (the network clock finds its message
    /// panel, the wallet checks for a broken player).
    static eng::Event<> OnGameSceneEntered;
    /// Raised when the game goes to the background outside the menus: the network
    /// time read so far can no longer be trusted.
    static eng::Event<> OnNetworkTimeStale;
    /// Raised by StartGame when the game may begin: no tutorial is pending and the
    /// start-up window is closed. The customer bus starts on it (once).
    static eng::Event<> OnGameStarted;
    /// Set by the start-up window while it is open: the game waits for it to close.
    bool startupWindowOpen = false;
    /// Set by the tutorial component when the scene has one; without one a pending
    /// tutorial cannot be finished, so it does not hold the customers back.
    bool tutorialAvailable = false;

    /// Seconds of play between two cloud saves; positive.
    int saveInterval = 60;

    void awake() override;
    void onDestroy() override;
    void onApplicationPause(bool paused) override;
    void onApplicationFocus(bool focused) override;

    int GetExistingCarsNumber() const { return static_cast<int>(existingCars.size()); }
    /// By position in the catalogue, not by carIndex.
    const CarScripObj& GetExistingCarAtIndex(int index) const {
        return existingCars.at(static_cast<size_t>(index));
    }
    /// The first personal car with this carIndex, or nullptr.
    const PersCarScripObj* GetPersonalCarWithID(std::int32_t ID) const;
    int PersonalCarsCount() const { return static_cast<int>(personalCars.size()); }
    const PersCarScripObj& GetPersonalCarAt(int index) const {
        return personalCars.at(static_cast<size_t>(index));
    }
    std::int32_t GetMaxPersCarPower() const { return topPersCarStats.carPower; }
    std::int32_t GetMaxPersCarWeight() const { return topPersCarStats.carWeight; }
    std::int32_t GetMaxPersCarCapacity() const { return topPersCarStats.carCapacity; }

    /// The game scene's reflection probe (the showroom's), found on each load of the game scene.
    eng::Ref<eng::ReflectionProbe> reflection;
    /// Re-renders the dealership's reflections (after a car was placed or removed).
    void BakeReflectionPrope();
    /// Switches the scene's reflection probes on or off (the real-time reflections setting).
    void EnableReflectionProbes(bool on);
    void GotoMenu();
    /// Starts the customer bus once no tutorial is pending and the start-up window is closed.
    void StartGame();
    /// Seconds since the current scene loaded, rounded with halves to even.
    int GetPlayTime() const;
    void SaveGameOnCloud();
    /// Raised every saveInterval seconds of play; the game-services component writes the cloud save.
    static eng::Event<> OnCloudSaveDue;
    /// Shows what the save store has to tell the player on the screen panel;
    /// without a panel (menu, intro) the texts keep waiting.
    void ShowStoreNotices();

    /// Cloud saves asked for so far in this run (diagnostics and tests).
    int CloudSaveRequests() const { return cloudSaveRequests; }
    int ReflectionBakes() const { return reflectionBakes; }

  private:
    void OnSceneLoaded(eng::Scene& scene);
    void ResetNetworkClockOutsideMenu();

    std::vector<PersCarScripObj> personalCars;
    PersCarScripObj topPersCarStats;
    std::vector<CarScripObj> existingCars;
    int cloudSaveRequests = 0;
    int reflectionBakes = 0;
};
