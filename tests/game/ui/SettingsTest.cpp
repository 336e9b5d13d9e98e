// The settings as a player meets them: the computer's widgets (and the pause
// menu's copy) change the engine's render quality and the record, the record is
// on disk at once, and the next start applies what was saved.
#include <gtest/gtest.h>

#include "engine/render/ReflectionProbe.h"
#include "engine/render/RenderQuality.h"
#include "engine/render/RenderSystem.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Paths.h"
#include "engine/scene/Runtime.h"
#include "engine/ui/Dropdown.h"
#include "engine/ui/Image.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Toggle.h"
#include "engine/ui/ToggleGroup.h"
#include "game/core/DataHandler.h"
#include "game/core/GameData.h"
#include "game/core/GameManager.h"
#include "game/ui/ComputerBuilder.h"
#include "game/ui/DetailsHandler.h"
#include "game/ui/PauseMenuHandler.h"
#include "game/ui/SettingsManager.h"
#include "game/ui/UIHandler.h"

#include <filesystem>
#include <nlohmann/json.hpp>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
constexpr const char* kPhrase = "chiave delle impostazioni";

// Each test starts from an empty save folder, and so from a new record. Start and Stop leave the
// folder alone, which lets a test restart the game halfway and see what the save alone brings
// back.
class SettingsTest : public ::testing::Test {
  protected:
    // The process id keeps test programs that run side by side out of each other's saves.
    fs::path root = fs::temp_directory_path() / ("autosalone-settings-" + std::to_string(::getpid()));
    // These point into the scene that Start builds. Stop resets that scene, so after it they must
    // not be used until the next Start has set all five again.
    UIHandler* ui = nullptr;
    PauseMenuHandler* menu = nullptr;
    GameManager* manager = nullptr;
    eng::ReflectionProbe* probe = nullptr;
    DetailsHandler* details = nullptr;

    void SetUp() override {
        fs::remove_all(root);
        eng::Paths::setPersistentDataPath(root);
        Start();
    }
    void TearDown() override {
        Stop();
        fs::remove_all(root);
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i)
            eng::Runtime::get().step(1.0 / 60.0);
    }
    // One start of the game: the store reads the save (or makes a record), then the scene is built.
    void Start() {
        // The engine's quality and the record are cleared along with the scene, so the saved
        // values found after a second Start can only have come from the file.
        eng::Runtime::reset();
        eng::RenderSystem::install();
        eng::RenderQuality::reset();
        DataHandler::ForgetRecord();
        auto* systems = eng::GameObject::create("GameSystems");
        auto* store = systems->addComponent<DataHandler>();
        store->hash = kPhrase;
        store->GetUserData();
        for (int i = 0; i < 20 && !DataHandler::data; ++i)
            frames(1);
        ASSERT_TRUE(DataHandler::data);
        // The rest of the scene is built only once the record exists, because its widgets show the
        // record's values from the start.
        manager = systems->addComponent<GameManager>();
        auto* scenery = eng::GameObject::create("Dettagli");
        // Three detail groups, index 0 to 2: a new record leaves the last one hidden, while
        // quality level 3 shows it too.
        for (const char* name : {"Base", "Piante", "Minuterie"})
            eng::GameObject::create(name, &scenery->transform());
        details = scenery->addComponent<DetailsHandler>();
        probe = eng::GameObject::create("Riflessi")->addComponent<eng::ReflectionProbe>();
        std::vector<std::shared_ptr<eng::Texture>> pictures;
        ui = computer::BuildComputer({0, 1, 0}, pictures);
        menu = BuildPauseMenu();
        frames(2);
        // The menu stays paused with its settings open, so both screens are joined and can be
        // compared. The time scale is 0 meanwhile: a test can step frames here but not wait for
        // game time.
        menu->Pause();
        menu->OpenSettings(); // its pages join the settings component when first opened
    }
    void Stop() {
        eng::Runtime::reset();
        DataHandler::ForgetRecord();
        eng::RenderQuality::reset();
    }
    // Decodes the save on disk, not the record in memory. If it can't be read, the test is marked
    // as failed and an empty object is returned, so later lookups give their fallback values.
    nlohmann::json Saved() const {
        std::string why;
        auto json = DataHandler::DescribeSave(root / "Saves", kPhrase, why);
        EXPECT_TRUE(json) << why;
        return json ? nlohmann::json::parse(*json) : nlohmann::json::object();
    }
    SettingsWidgets& PauseScreen() { return menu->settingsPages; }
};

TEST_F(SettingsTest, ANewRecordsSettingsReachTheRenderer) {
    const eng::RenderQuality& q = eng::RenderQuality::get();
    // A new record starts at level 1 with a render scale of 0.85. The engine and the widgets are
    // checked separately, because a widget could show the right value without the engine having
    // received it.
    EXPECT_EQ(q.level(), 1);
    EXPECT_FLOAT_EQ(q.renderScale(), 0.85f);
    EXPECT_TRUE(q.anisotropicFiltering);
    EXPECT_TRUE(q.postProcessing);
    EXPECT_TRUE(q.hdr);
    EXPECT_TRUE(q.realtimeReflectionProbes);
    EXPECT_EQ(ui->qualityDropdown->value(), 1);
    EXPECT_FLOAT_EQ(ui->rendererScaleSlider->value(), 0.85f);
    EXPECT_TRUE(details->childs[1]->activeSelf());
    EXPECT_FALSE(details->childs[2]->activeSelf()) << "details level 1 shows children 0 and 1";
}

TEST_F(SettingsTest, AChangeIsSavedAtOnceAndAppliedAtTheNextStart) {
    // The graphics values set here differ from those of a new record (level 1, scale 0.85, both
    // switches on), so one that was not applied can't pass by chance.
    ui->qualityDropdown->setValue(3);
    ui->rendererScaleSlider->setValue(0.6f);
    ui->postProcessingToggle->setIsOn(false);
    ui->anisotropicFilteringToggle->setIsOn(false);
    PauseScreen().musicVolume->setValue(0.7f); // the pause menu's copy is as good as the computer's
    const eng::RenderQuality& q = eng::RenderQuality::get();
    EXPECT_EQ(q.level(), 3);
    EXPECT_FLOAT_EQ(q.renderScale(), 0.6f);
    EXPECT_FALSE(q.postProcessing);
    EXPECT_FALSE(q.anisotropicFiltering);

    // On disk already, before any other save.
    const nlohmann::json saved = Saved();
    // The fallbacks are chosen to fail: a missing qualityLevel would read -1 instead of 3, and a
    // missing postProcessing true instead of false.
    EXPECT_EQ(saved.value("qualityLevel", -1), 3);
    EXPECT_FLOAT_EQ(saved.value("rendererScale", 0.0f), 0.6f);
    EXPECT_FALSE(saved.value("postProcessing", true));
    EXPECT_FALSE(saved.value("anisotropicFiltering", true));
    EXPECT_FLOAT_EQ(saved.value("musicVolume", 0.0f), 0.7f);
    // Both screens show the same values.
    EXPECT_EQ(PauseScreen().quality->value(), 3);
    // Each value is read on the screen where it was not set: quality was changed on the computer,
    // the music volume in the pause menu.
    EXPECT_FLOAT_EQ(ui->musicVolumeSlider->value(), 0.7f);

    // Stop clears the record and the engine's quality but not the folder, so level 3 and the rest
    // have to travel through the file.
    Stop();
    Start();
    EXPECT_EQ(eng::RenderQuality::get().level(), 3);
    EXPECT_FLOAT_EQ(eng::RenderQuality::get().renderScale(), 0.6f);
    EXPECT_FALSE(eng::RenderQuality::get().postProcessing);
    EXPECT_FALSE(eng::RenderQuality::get().anisotropicFiltering);
    EXPECT_EQ(ui->qualityDropdown->value(), 3);
    EXPECT_FALSE(ui->postProcessingToggle->isOn());
    EXPECT_TRUE(details->childs[2]->activeSelf()) << "the top level brings every detail group";
}

TEST_F(SettingsTest, ChangingTheLevelKeepsTheOtherGraphicsSettings) {
    // Scale and reflections are changed before the level, so a level that brought its own values
    // for them would overwrite these and fail the checks.
    ui->rendererScaleSlider->setValue(0.7f);
    ui->reflectionsToggle->setIsOn(false);
    ui->qualityDropdown->setValue(0);
    const eng::RenderQuality& q = eng::RenderQuality::get();
    EXPECT_EQ(q.level(), 0);
    EXPECT_FLOAT_EQ(q.renderScale(), 0.7f);
    EXPECT_FALSE(q.realtimeReflectionProbes);
    EXPECT_TRUE(q.postProcessing);
    EXPECT_FALSE(probe->enabled());
}

TEST_F(SettingsTest, TurningReflectionsOnBakesOnceAndOffBakesNothing) {
    // Counted from here, because the start may already have baked.
    const int before = manager->ReflectionBakes();
    ui->reflectionsToggle->setIsOn(false);
    EXPECT_EQ(manager->ReflectionBakes(), before);
    EXPECT_FALSE(probe->enabled());
    EXPECT_FALSE(eng::RenderQuality::get().realtimeReflectionProbes);
    ui->reflectionsToggle->setIsOn(true);
    EXPECT_EQ(manager->ReflectionBakes(), before + 1);
    EXPECT_TRUE(probe->enabled());
    EXPECT_TRUE(probe->renderPending()) << "the probe asks the renderer for a new picture";
}

TEST_F(SettingsTest, PagesShowOneAtATimeAndHighlightTheirButton) {
    SettingsManager& settings = *SettingsManager::SINGLETON;
    const eng::Color lit = eng::toColor(ui->selectedSettingsBTNcolor);
    const glm::vec4 litColor(lit.r, lit.g, lit.b, lit.a);
    // Page 1 shows gameplay, 2 shows graphics and 7 shows neither. The case with 2 runs first, so
    // the case with 1 has to switch back.
    struct Case {
        int page;
        bool gameplayShown, graphicsShown, gameplayLit;
    };
    // Any value other than 1 lights the graphics button.
    for (const Case& c :
         {Case{2, false, true, false}, Case{1, true, false, true}, Case{7, false, false, false}}) {
        SCOPED_TRACE(c.page);
        settings.ShowSettings_GameplayIsOne_GraphicsIsTwo(c.page);
        EXPECT_EQ(settings.settingsPanels[0]->activeSelf(), c.gameplayShown);
        EXPECT_EQ(settings.settingsPanels[1]->activeSelf(), c.graphicsShown);
        // The same call switches the pause menu's pages, since Start has opened them and so joined
        // them to this component.
        EXPECT_EQ(PauseScreen().pages[1]->activeSelf(), c.graphicsShown);
        EXPECT_EQ(ui->gameplayPanelBtnImage->color() == litColor, c.gameplayLit);
        // One of the two buttons is lit in each case, even for 7, where both pages are hidden.
        EXPECT_EQ(ui->graphicsPanelImage->color() == litColor, !c.gameplayLit);
    }
}

// In the town the computers stand in buildings that are shown after the scene is built, so
// their settings component wakes after the pause menu exists.
TEST(SettingsLateComputer, ThePauseMenusPagesWorkWhenTheComputerWakesAfterIt) {
    eng::Runtime::reset();
    eng::RenderSystem::install();
    eng::RenderQuality::reset();
    // The record is made by hand, with no store and no save folder. Level 2 is not what a new
    // record starts with, so it has to come from here.
    DataHandler::data = std::make_unique<GameData>();
    DataHandler::data->qualityLevel = 2;
    PauseMenuHandler* menu = BuildPauseMenu();
    eng::GameObject* building = eng::GameObject::create("Concessionaria");
    building->setActive(false);
    std::vector<std::shared_ptr<eng::Texture>> pictures;
    UIHandler* ui = computer::BuildComputer({0, 1, 0}, pictures);
    // The object above the UI goes under the hidden building before the first step, so that step
    // runs with the menu present and the computer still inactive.
    ui->transform().parent()->setParent(&building->transform());
    eng::Runtime::get().step(1.0 / 60.0);
    building->setActive(true);
    eng::Runtime::get().step(1.0 / 60.0);
    EXPECT_EQ(eng::RenderQuality::get().level(), 2) << "applied once the computer woke";

    menu->Pause();
    menu->OpenSettings();
    SettingsWidgets& pause = menu->settingsPages;
    EXPECT_EQ(pause.quality->value(), 2) << "shows the record";
    EXPECT_TRUE(pause.pages[0]->activeSelf());
    EXPECT_FALSE(pause.pages[1]->activeSelf()) << "one page at a time";
    // One change in the pause menu has to reach three places: the record, the engine and the
    // computer's dropdown.
    pause.quality->setValue(0);
    EXPECT_EQ(DataHandler::data->qualityLevel, 0);
    EXPECT_EQ(eng::RenderQuality::get().level(), 0);
    EXPECT_EQ(ui->qualityDropdown->value(), 0);

    // No fixture cleans up for this test, and these globals would reach the next one. The scene
    // goes before the record it reads.
    eng::Runtime::reset();
    DataHandler::data.reset();
    eng::RenderQuality::reset();
}

} // namespace
