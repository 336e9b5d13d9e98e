#pragma once
// Applies the player's settings to the engine and the game (quality level,
// render scale, anisotropic filtering, real-time reflections, post-processing,
// scene details, music and effects volumes, look sensitivity) and saves every
// change at once in the game record. Its screens are the computer's settings
// screen (widgets on UIHandler) and any other SettingsWidgets handed to it (the
// pause menu's); every screen shows the record's values after each change.
#include "engine/scene/Object.h"
#include "game/ui/SettingsController.h"
#include "game/ui/SettingsScreen.h"

#include <cstdint>
#include <vector>

namespace eng {
class GameObject;
class RenderQuality;
} // namespace eng
class UIHandler;

class SettingsManager : public SettingsController {
  public:
    enum class SettingsPanel : std::int32_t { Gameplay = 1, Graphics = 2 };

    static eng::Ref<SettingsManager> SINGLETON;
    /// The render settings of the active quality level (the engine's one set).
    eng::RenderQuality* asset = nullptr;
    SettingsPanel currentPage = SettingsPanel::Gameplay;
    /// The computer's pages: index 0 gameplay, index 1 graphics.
    std::vector<eng::Ref<eng::GameObject>> settingsPanels;
    /// The computer whose widgets these are: the UIHandler on the same object, found at creation.
    eng::Ref<UIHandler> computer;
    /// Settings screens besides the computer's (the pause menu's); set before start.
    std::vector<SettingsWidgets> otherScreens;

    void awake() override;
    void start() override;
    void onDestroy() override;

    /// Attaches the listeners to the computer's widgets (UIHandler calls it once at
    /// start, after setting them from the record) and to the other screens.
    void AddListenersToSettingsPanelUI() override;
    void OpenOnGameplayPage() override {
        currentPage = SettingsPanel::Gameplay;
        ActivateRightPanel();
    }
    void ShowSettings_GameplayIsOne_GraphicsIsTwo(std::int32_t settingsPanel);
    void ResetSettingsToStartPage();
    void ActivateRightPanel();

    // Listeners: each saves the record.
    void SetMusicVolume(float volume);
    void SetGameVolume(float volume);
    void SetSensibilityLevel(float level);
    void SetQualityLevel(std::int32_t level);
    void RendererScaleListener(float level);
    void AnisotropicFilteringListener(bool level);
    void RealtimeReflectionLevelListener(bool level);
    void PostProcessingLevelListener(bool level);
    void DetailsListener(std::int32_t level);

    // Appliers.
    void SetQualityLevelsFromLocalData();
    void SetPostProcessingLevel(bool level);
    void SetRendererScale(float level);
    static void SetAnisotropicFiltering(bool level);
    static void SetRealtimeReflectionLevel(bool level);
    /// The record's detail level on the scene's DetailsHandler.
    static void SetDetails(std::int32_t level);

    /// Adds a screen to otherScreens, with its listeners when they are attached already.
    void AddScreen(const SettingsWidgets& screen);
    /// Puts the record's values on the other screens' widgets without notifying.
    void MatchOtherScreensToData();

  private:
    void Attach(const SettingsWidgets& screen);
    void Saved();
    bool listenersAdded_ = false;
};
