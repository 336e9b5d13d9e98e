/*
 * Carries a setting from a widget to the engine, the game record and the other screens. Attach
 * links the widgets to the listeners; a listener applies the value and writes it to the record,
 * and Saved stores the record and refreshes the screens from it. That refresh sets widgets without
 * notification, since a notified change could run the listeners again from inside Saved.
 * ActivateRightPanel shows the page held in currentPage on the computer and the additional
 * screens. Several instances can exist, one per computer, but only the one in SINGLETON applies
 * the record at start.
 */
#include "game/ui/SettingsManager.h"

#include <algorithm>

#include "engine/render/RenderQuality.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Runtime.h"
#include "engine/ui/Button.h"
#include "engine/ui/Dropdown.h"
#include "engine/ui/Image.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "engine/ui/Toggle.h"
#include "engine/ui/ToggleGroup.h"
#include "game/core/DataHandler.h"
#include "game/core/GameConfig.h"
#include "game/core/GameData.h"
#include "game/core/GameManager.h"
#include "game/core/SoundHandler.h"
#include "game/driving/InputHandler.h"
#include "game/driving/PlayerController.h"
#include "game/ui/DetailsHandler.h"
#include "game/ui/UIHandler.h"

eng::Ref<SettingsManager> SettingsManager::SINGLETON;

namespace {

// Null while no record is loaded, so callers test the result before using it.
GameData* Record() {
    return DataHandler::data.get();
}

void Click() {
    if (SoundHandler::SINGLETON) SoundHandler::SINGLETON->PlayMouseClip();
}

glm::vec4 ToVec(eng::Color32 c) {
    const eng::Color f = eng::toColor(c);
    return {f.r, f.g, f.b, f.a};
}

// The computer's widgets seen as one screen.
SettingsWidgets ComputerScreen(const UIHandler& ui) {
    SettingsWidgets w;
    w.musicVolume = ui.musicVolumeSlider;
    w.effectsVolume = ui.effectsVolumeSlider;
    w.sensitivity = ui.visualSensibilitySlider;
    w.rendererScale = ui.rendererScaleSlider;
    w.rendererScaleFill = ui.rendererScaleFill;
    w.rendererScaleHandle = ui.rendererScaleHandle;
    w.rendererScaleValue = ui.rendererScaleText;
    w.quality = ui.qualityDropdown;
    w.details = ui.detailsDropdown;
    w.anisotropicFiltering = ui.anisotropicFilteringToggle;
    w.reflections = ui.reflectionsToggle;
    w.postProcessing = ui.postProcessingToggle;
    // The page buttons carry the two highlight images.
    if (ui.gameplayPanelBtnImage)
        w.gameplayButton = ui.gameplayPanelBtnImage->gameObject()->getComponent<eng::ui::Button>();
    if (ui.graphicsPanelImage)
        w.graphicsButton = ui.graphicsPanelImage->gameObject()->getComponent<eng::ui::Button>();
    // The pages and button images stay unset, because ActivateRightPanel drives the computer's
    // through settingsPanels and the UIHandler highlight calls. This copy serves only to attach
    // listeners.
    return w;
}

// Copies the record to one screen. Any widget may be missing, so a screen can offer just some of
// the settings. Without a UIHandler there is no gradient, and the render scale slider keeps its
// colours.
void MatchScreen(const SettingsWidgets& w, const GameData& d, const UIHandler* ui) {
    if (w.musicVolume) w.musicVolume->setValueWithoutNotify(d.musicVolume);
    if (w.effectsVolume) w.effectsVolume->setValueWithoutNotify(d.gameVolume);
    if (w.sensitivity) w.sensitivity->setValueWithoutNotify(d.sensibility);
    if (w.rendererScale) {
        w.rendererScale->setValueWithoutNotify(d.rendererScale);
        if (ui) {
            // Stretches the upper half of the slider over the gradient: with a maximum of 1, a
            // value of 0.5 gives 0, 0.75 gives 0.5 and 1 gives 1. It reads the slider after the
            // line above has set it.
            const float t = 2.0f * w.rendererScale->value() - w.rendererScale->maxValue();
            const eng::Color c = ui->sliderColorGradient.evaluate(t);
            const glm::vec4 v(c.r, c.g, c.b, c.a);
            if (w.rendererScaleFill) w.rendererScaleFill->setColor(v);
            if (w.rendererScaleHandle) w.rendererScaleHandle->setColor(v);
        }
    }
    if (w.rendererScaleValue) w.rendererScaleValue->setText(settingsscreen::RenderScaleText(d.rendererScale));
    if (w.quality) w.quality->setValueWithoutNotify(d.qualityLevel);
    if (w.details) w.details->setValueWithoutNotify(d.detailsQuality);
    if (w.anisotropicFiltering) w.anisotropicFiltering->setIsOnWithoutNotify(d.anisotropicFiltering);
    if (w.reflections) w.reflections->setIsOnWithoutNotify(d.realtimeReflections);
    if (w.postProcessing) w.postProcessing->setIsOnWithoutNotify(d.postProcessing);
}

} // namespace

void SettingsManager::awake() {
    SINGLETON = this;
    // Stays empty when this object carries no UIHandler; start then attaches the listeners itself.
    computer = gameObject()->getComponent<UIHandler>();
}

void SettingsManager::onDestroy() {
    // A later instance may have taken the entry in awake, so only its current holder clears it.
    if (SINGLETON.get() == this) SINGLETON.reset();
}

void SettingsManager::start() {
    // Every showroom's computer has one; the settings are applied once, by the registered one.
    // The post-processing volume is the engine's switch in RenderQuality.
    if (SINGLETON.get() == this) {
        // The record is applied first so that the debug options below can override it. They last
        // until the record is applied again, for example when the player picks a quality level.
        SetQualityLevelsFromLocalData();
        // Measuring runs pick a level without touching the record.
        const Config& config = GameConfig();
        if (config.Has("debug.quality")) {
            eng::RenderQuality::get().setLevel(config.getInt("debug.quality", 1));
            SetDetails(eng::RenderQuality::get().current().detailLevel);
        }
        if (config.Has("debug.postProcessing"))
            SetPostProcessingLevel(config.getBool("debug.postProcessing", true));
    }
    // Without a computer nobody else attaches the listeners.
    if (!computer) AddListenersToSettingsPanelUI();
    // Screens placed in otherScreens before start get their first values here; AddScreen does the
    // same for those that arrive later.
    MatchOtherScreensToData();
    ActivateRightPanel();
}

void SettingsManager::SetQualityLevelsFromLocalData() {
    const GameData* d = Record();
    if (!d) return;
    eng::RenderQuality& q = eng::RenderQuality::get();
    // The level goes first, so that the record's separate choices below are applied on top of
    // whatever it sets. In the reverse order the level could undo them.
    q.setLevel(d->qualityLevel);
    // Null until this point. The appliers that use it fall back to the same engine object, so they
    // can also be called earlier.
    asset = &q;
    SetAnisotropicFiltering(d->anisotropicFiltering);
    SetPostProcessingLevel(d->postProcessing);
    asset->setRenderScale(d->rendererScale);
    // With no computer registered, the record's reflection choice is not consulted: the engine
    // flag is simply turned on, and GameManager is not asked to enable or bake probes.
    if (UIHandler::SINGLETON)
        SetRealtimeReflectionLevel(d->realtimeReflections);
    else
        q.realtimeReflectionProbes = true;
    SetDetails(d->detailsQuality);
}

void SettingsManager::SetPostProcessingLevel(bool level) {
    eng::RenderQuality& q = asset ? *asset : eng::RenderQuality::get();
    q.postProcessing = level;
    // HDR has no setting of its own and follows the post-processing switch.
    q.hdr = level;
}

void SettingsManager::SetRendererScale(float level) {
    (asset ? *asset : eng::RenderQuality::get()).setRenderScale(level);
}

void SettingsManager::SetAnisotropicFiltering(bool level) {
    eng::RenderQuality::get().anisotropicFiltering = level;
}

// The engine flag is set even when no GameManager exists; the scene's probes are switched only
// through one. A bake is requested only when reflections are turned on.
void SettingsManager::SetRealtimeReflectionLevel(bool level) {
    eng::RenderQuality::get().realtimeReflectionProbes = level;
    GameManager* gm = GameManager::SINGLETON.get();
    if (!gm) return;
    gm->EnableReflectionProbes(level);
    if (level) gm->BakeReflectionPrope();
}

void SettingsManager::SetDetails(std::int32_t level) {
    // Does nothing in a scene without a DetailsHandler; the choice itself is kept in the record.
    if (DetailsHandler* details = DetailsHandler::SINGLETON.get()) details->SetQualityOfDetail(level);
}

// Listeners must write the record before calling this, because both the save and the refresh take
// their values from it. The refresh includes the screen that was just used, so its widget ends up
// showing the recorded value.
void SettingsManager::Saved() {
    if (DataHandler::SINGLETON) DataHandler::SINGLETON->SaveGame();
    // Every computer and every other screen shows the new values.
    for (UIHandler* ui : eng::Runtime::get().findObjectsOfType<UIHandler>(true))
        ui->MatchUISettingsToDataValues();
    for (SettingsManager* m : eng::Runtime::get().findObjectsOfType<SettingsManager>(true))
        m->MatchOtherScreensToData();
}

void SettingsManager::MatchOtherScreensToData() {
    const GameData* d = Record();
    if (!d) return;
    for (const SettingsWidgets& w : otherScreens)
        MatchScreen(w, *d, UIHandler::SINGLETON.get());
}

// --- listeners ---

void SettingsManager::SetMusicVolume(float volume) {
    // The sound changes at once, whether or not a record is loaded. This runs for each change the
    // slider reports, so one drag can save many times.
    if (SoundHandler::SINGLETON) SoundHandler::SINGLETON->SetMusicVolume(volume);
    if (GameData* d = Record()) d->musicVolume = volume;
    Saved();
}

void SettingsManager::SetGameVolume(float volume) {
    if (SoundHandler::SINGLETON) SoundHandler::SINGLETON->SetGameVolume(volume);
    if (GameData* d = Record()) d->gameVolume = volume;
    Saved();
}

void SettingsManager::SetSensibilityLevel(float level) {
    // Without a player or its input handler the new sensitivity goes only into the record.
    if (PlayerController* player = PlayerController::SINGLETON.get())
        if (InputHandler* input = player->input.get()) input->mouseSensibility = level;
    if (GameData* d = Record()) d->sensibility = level;
    Saved();
}

void SettingsManager::SetQualityLevel(std::int32_t level) {
    Click();
    GameData* d = Record();
    if (!d) return;
    const auto levels = static_cast<std::int32_t>(eng::RenderQuality::get().levels().size());
    // Keeps the level inside the list, as it is used as an index below: with three levels, 5
    // becomes 2 and -1 becomes 0.
    d->qualityLevel = std::clamp(level, 0, levels - 1);
    // A level brings its own amount of scenery; the details choice can change it after.
    const auto& lv = eng::RenderQuality::get().levels()[static_cast<size_t>(d->qualityLevel)];
    d->detailsQuality =
        std::clamp(lv.detailLevel, 0, static_cast<std::int32_t>(settingsscreen::DetailNames().size()) - 1);
    Saved();
    // Applies the whole record and not just the level, so the player's render scale, filtering,
    // reflections and post-processing survive the change. The record must already hold the new
    // level and details.
    SetQualityLevelsFromLocalData();
}

void SettingsManager::RendererScaleListener(float level) {
    SetRendererScale(level);
    // Stores the scale read back from the engine instead of the raw slider value, so the record
    // holds what is really in force if the engine adjusts it.
    if (GameData* d = Record()) d->rendererScale = (asset ? *asset : eng::RenderQuality::get()).renderScale();
    Saved();
    // Comes after Saved, which has by then put the recorded scale on the sliders that are about to
    // be coloured.
    for (UIHandler* ui : eng::Runtime::get().findObjectsOfType<UIHandler>(true))
        ui->UpdateRendererScaleSliderColor();
}

void SettingsManager::AnisotropicFilteringListener(bool level) {
    Click();
    SetAnisotropicFiltering(level);
    if (GameData* d = Record()) d->anisotropicFiltering = level;
    Saved();
}

void SettingsManager::RealtimeReflectionLevelListener(bool level) {
    Click();
    // Goes through the applier, so switching reflections on also requests a new bake when there is
    // a GameManager.
    SetRealtimeReflectionLevel(level);
    if (GameData* d = Record()) d->realtimeReflections = level;
    Saved();
}

void SettingsManager::PostProcessingLevelListener(bool level) {
    Click();
    SetPostProcessingLevel(level);
    if (GameData* d = Record()) d->postProcessing = level;
    Saved();
}

void SettingsManager::DetailsListener(std::int32_t level) {
    Click();
    GameData* d = Record();
    // Without a record the choice is dropped entirely: nothing is saved and the scenery stays as
    // it was.
    if (!d) return;
    d->detailsQuality = level;
    Saved();
    SetDetails(level);
}

// --- wiring and pages ---

void SettingsManager::Attach(const SettingsWidgets& w) {
    // Each callback keeps this Ref and tests it before calling. Nothing here detects widgets that
    // are already linked, so attaching the same screen twice would run every listener twice per
    // change.
    eng::Ref<SettingsManager> self(this);
    if (w.musicVolume)
        w.musicVolume->onValueChanged.addListener([self](float v) {
            if (self) self->SetMusicVolume(v);
        });
    if (w.effectsVolume)
        w.effectsVolume->onValueChanged.addListener([self](float v) {
            if (self) self->SetGameVolume(v);
        });
    if (w.sensitivity)
        w.sensitivity->onValueChanged.addListener([self](float v) {
            if (self) self->SetSensibilityLevel(v);
        });
    if (w.quality)
        w.quality->onValueChanged.addListener([self](int v) {
            if (self) self->SetQualityLevel(v);
        });
    if (w.rendererScale)
        w.rendererScale->onValueChanged.addListener([self](float v) {
            if (self) self->RendererScaleListener(v);
        });
    if (w.postProcessing)
        w.postProcessing->onValueChanged.addListener([self](bool v) {
            if (self) self->PostProcessingLevelListener(v);
        });
    if (w.reflections)
        w.reflections->onValueChanged.addListener([self](bool v) {
            if (self) self->RealtimeReflectionLevelListener(v);
        });
    if (w.anisotropicFiltering)
        w.anisotropicFiltering->onValueChanged.addListener([self](bool v) {
            if (self) self->AnisotropicFilteringListener(v);
        });
    if (w.details)
        w.details->onValueChanged.addListener([self](int v) {
            if (self) self->DetailsListener(v);
        });
    // The numbers 1 and 2 are the values of SettingsPanel, and each callback captures its own copy
    // of the page.
    for (int page = 1; page <= 2; ++page) {
        const eng::Ref<eng::ui::Button>& b = page == 1 ? w.gameplayButton : w.graphicsButton;
        if (b)
            b->onClick.addListener([self, page] {
                if (self) self->ShowSettings_GameplayIsOne_GraphicsIsTwo(page);
            });
    }
}

void SettingsManager::AddListenersToSettingsPanelUI() {
    // Both start and the computer can call this, and a second pass would double the listeners.
    if (listenersAdded_) return;
    listenersAdded_ = true;
    if (UIHandler* ui = computer.get()) Attach(ComputerScreen(*ui));
    for (const SettingsWidgets& w : otherScreens)
        Attach(w);
}

void SettingsManager::AddScreen(const SettingsWidgets& screen) {
    otherScreens.push_back(screen);
    // Before the listeners are attached, the screen only waits in otherScreens for
    // AddListenersToSettingsPanelUI; afterwards that loop won't run again, so it is attached here.
    // Either way it is attached once.
    if (listenersAdded_) Attach(screen);
    if (const GameData* d = Record()) MatchScreen(screen, *d, computer.get());
}

void SettingsManager::ShowSettings_GameplayIsOne_GraphicsIsTwo(std::int32_t settingsPanel) {
    // Expects 1 or 2. The cast doesn't check, and a number with no matching entry in the page
    // lists would hide all their pages.
    currentPage = static_cast<SettingsPanel>(settingsPanel);
    Click();
    ActivateRightPanel();
}

// Silent, unlike a click on a page button, because the pause menu already plays the click when it
// opens the settings.
void SettingsManager::ResetSettingsToStartPage() {
    currentPage = SettingsPanel::Gameplay;
    ActivateRightPanel();
}

// Brings every page and highlight in line with currentPage. It only reads that field, so callers
// set it first and may repeat the call freely.
void SettingsManager::ActivateRightPanel() {
    const bool gameplay = currentPage == SettingsPanel::Gameplay;
    UIHandler* ui = computer.get();
    if (ui) {
        if (gameplay)
            ui->HighLightGameplayPanelBtnImage();
        else
            ui->HighLightGraphicsPanelBtnImage();
    }
    const auto page = static_cast<std::int32_t>(currentPage);
    // Pages count from 1 and the list from 0, so Graphics, with value 2, shows index 1 and hides
    // index 0. Empty entries are skipped but keep their place in the count.
    for (size_t i = 0; i < settingsPanels.size(); ++i)
        if (eng::GameObject* p = settingsPanels[i].get())
            p->setActive(page == static_cast<std::int32_t>(i) + 1);
    // The other screens follow the same page, in the computer's colours.
    const eng::Color32 on = ui ? ui->selectedSettingsBTNcolor : eng::Color32{250, 158, 26, 255};
    // The fixed colours are used when this manager has no computer to take them from.
    const eng::Color32 off = ui ? ui->normalSettingsBTNcolor : eng::Color32{200, 205, 214, 255};
    for (const SettingsWidgets& w : otherScreens) {
        if (w.gameplayButtonImage) w.gameplayButtonImage->setColor(ToVec(gameplay ? on : off));
        if (w.graphicsButtonImage) w.graphicsButtonImage->setColor(ToVec(gameplay ? off : on));
        // The same shift by one applies here, so each screen must list its gameplay page first and
        // its graphics page second.
        for (size_t i = 0; i < w.pages.size(); ++i)
            if (eng::GameObject* p = w.pages[i].get()) p->setActive(page == static_cast<std::int32_t>(i) + 1);
    }
}
