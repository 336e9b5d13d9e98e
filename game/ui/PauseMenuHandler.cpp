/*
 * Runs the pause menu and decides what Esc, the on-screen back button and the gamepad do. Each
 * frame update turns input into calls to Back, Pause, Resume, Select or Activate, and button
 * clicks come in through listeners. The paused flag and the stored time scale belong together:
 * Pause stores the scale before zeroing it, and Resume or onDestroy puts it back. BuildPauseMenu
 * creates the widgets and fills the fields that start wires up, so they must be set before start
 * runs. The settings pages are built with the menu but reach SettingsManager only through
 * OpenSettings.
 */
#include "game/ui/PauseMenuHandler.h"

#include "engine/input/Input.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Runtime.h"
#include "engine/scene/Time.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "game/content/GameArt.h"
#include "game/content/UiFactory.h"
#include "game/core/DataHandler.h"
#include "game/core/SoundHandler.h"
#include "game/driving/InputHandler.h"
#include "game/ui/SettingsManager.h"
#include "game/ui/SettingsScreen.h"
#include "game/ui/UIHandler.h"

using eng::Input;
using eng::Key;

eng::Ref<PauseMenuHandler> PauseMenuHandler::SINGLETON;

namespace {
constexpr const char* kSettingsNote = "Le impostazioni si cambiano dal computer della concessionaria.";
}

void PauseMenuHandler::awake() {
    SINGLETON = this;
}

void PauseMenuHandler::onDestroy() {
    // Leaving the scene while paused must not leave the next one frozen.
    if (paused_) eng::Time::setTimeScale(timeScaleBefore_);
    // Another instance may have registered itself in awake by now, and its entry must stay.
    if (SINGLETON.get() == this) SINGLETON.reset();
}

void PauseMenuHandler::start() {
    // The callbacks hold this Ref and test it before the call, instead of relying on a bare this
    // pointer.
    eng::Ref<PauseMenuHandler> self(this);
    if (resumeButton)
        resumeButton->onClick.addListener([self] {
            if (self) self->Resume();
        });
    if (settingsButton)
        settingsButton->onClick.addListener([self] {
            if (self) self->OpenSettings();
        });
    if (quitButton)
        quitButton->onClick.addListener([self] {
            if (self) self->SaveAndQuit();
        });
    if (backButton)
        backButton->onClick.addListener([self] {
            if (self) self->Back();
        });
    if (menuPanel) menuPanel->setActive(false);
}

void PauseMenuHandler::update() {
    using eng::GamepadButton;
    const UIHandler* computer = UIHandler::SINGLETON.get();
    const bool atComputer = computer && computer->IsInUse();
    if (backButton && backButton->gameObject()->activeSelf() != (atComputer && !paused_))
        backButton->gameObject()->setActive(atComputer && !paused_);
    // Sent every frame, so the stick follows the computer's state without a separate event for
    // sitting down or leaving.
    if (InputHandler* in = input.get()) in->HideJoystick(atComputer);
    // Esc, Start and B each end the frame's handling, so a press that opens or closes the menu
    // can't also move or trigger its buttons.
    if (Input::getKeyDown(Key::Escape)) {
        Back();
        return;
    }
    // Start skips the steps of Back: at the computer it pauses at once with the screen left open,
    // and on the settings pages it resumes the game directly.
    if (Input::getGamepadButtonDown(GamepadButton::Start)) {
        if (paused_)
            Resume();
        else
            Pause();
        return;
    }
    if (Input::getGamepadButtonDown(GamepadButton::B)) {
        // While walking B is the pad's Esc; while driving it belongs to getting out.
        if (paused_ || atComputer) Back();
        return;
    }
    if (!paused_) return;
    // Keys and the pad walk the buttons; the mouse needs none of this.
    const int step = (Input::getKeyDown(Key::Down) || Input::getGamepadButtonDown(GamepadButton::DpadDown)) -
                     (Input::getKeyDown(Key::Up) || Input::getGamepadButtonDown(GamepadButton::DpadUp));
    if (SettingsShown()) return; // the pages take the mouse; Esc goes back
    // The step is 1 for down, -1 for up and 0 when both arrive in the same frame. Selecting comes
    // before the activation below, so Down and Return pressed together trigger the newly selected
    // button.
    if (step != 0) Select(selected_ + step);
    if (Input::getKeyDown(Key::Return) || Input::getGamepadButtonDown(GamepadButton::A)) Activate(selected_);
}

void PauseMenuHandler::Select(int index) {
    eng::ui::Button* buttons[] = {resumeButton.get(), settingsButton.get(), quitButton.get()};
    // Wraps in both directions. The remainder of a negative number is negative in C++, hence the
    // added 3: -1 gives -1, then 2, the last button, while 3 gives 0, the first.
    selected_ = (index % 3 + 3) % 3;
    for (int i = 0; i < 3; ++i)
        if (buttons[i]) buttons[i]->transform().setLocalScale(glm::vec3(i == selected_ ? 1.08f : 1.0f));
}

void PauseMenuHandler::Activate(int index) {
    switch (index) {
    case 0:
        Resume();
        break;
    case 1:
        OpenSettings();
        break;
    default:
        SaveAndQuit();
        break;
    }
}

void PauseMenuHandler::Back() {
    // The order matters: the settings pages exist only inside the paused menu, so they must be
    // tested before the plain paused case, or one press would close both.
    if (paused_ && SettingsShown()) {
        CloseSettings();
        return;
    }
    if (paused_) {
        Resume();
        return;
    }
    if (UIHandler* pc = UIHandler::SINGLETON.get(); pc && pc->IsInUse()) {
        // LeaveComputer is reached only when no screen was left to close, so each press goes back
        // a single layer.
        if (!CloseOpenScreen(*pc)) pc->LeaveComputer();
        return;
    }
    Pause();
}

// Closes one thing per call. The confirmation panels are tested before the shop and inventory
// screens they belong to, so a press cancels the question and leaves its screen open.
bool PauseMenuHandler::CloseOpenScreen(UIHandler& pc) {
    auto shown = [](const eng::Ref<eng::GameObject>& o) { return o && o->activeInHierarchy(); };
    if (shown(pc.shopConfirmPanel)) {
        pc.CloseShopConfirmPanelAndPlayMouseClick();
        return true;
    }
    if (shown(pc.inventoryConfirmPanel)) {
        pc.inventoryConfirmPanel->setActive(false);
        return true;
    }
    if (pc.Screens().RewardWheelShown()) {
        pc.Screens().ShowRewardWheel(false);
        return true;
    }
    // The rows refer to the computer's own fields instead of copying them, which is fine because
    // the table lives only for this call. The first row whose panel is shown wins.
    const struct {
        const eng::Ref<eng::GameObject>& panel;
        const char* close;
    } screens[] = {{pc.shopPanel, "shopOUT"},
                   {pc.bankPanel, "bankOUT"},
                   {pc.inventoryPanel, "inventoryOUT"},
                   {pc.settingsPanel, "settingsOUT"}};
    for (const auto& s : screens)
        if (shown(s.panel)) {
            pc.StartAnimation(s.close);
            return true;
        }
    return false;
}

void PauseMenuHandler::Pause() {
    // A second Pause would store the already zeroed scale, and Resume would then leave the game
    // frozen.
    if (paused_) return;
    paused_ = true;
    timeScaleBefore_ = eng::Time::timeScale();
    eng::Time::setTimeScale(0);
    if (noteText) noteText->setText("");
    if (menuPanel) menuPanel->setActive(true);
    Select(0);
}

void PauseMenuHandler::Resume() {
    // Without a pause in effect the stored scale may be out of date, so it must not be applied.
    if (!paused_) return;
    paused_ = false;
    eng::Time::setTimeScale(timeScaleBefore_);
    // The pages may still be open when Start resumes the game. Swapping the button box back in
    // here makes the next Pause open on the buttons.
    if (settingsPanel) settingsPanel->setActive(false);
    if (menuBox) menuBox->setActive(true);
    if (menuPanel) menuPanel->setActive(false);
    if (SoundHandler::SINGLETON) SoundHandler::SINGLETON->PlayMouseClip();
}

// Tries three ways in turn: the openSettings callback, the menu's own panel, and last the note
// under the buttons.
void PauseMenuHandler::OpenSettings() {
    if (SoundHandler::SINGLETON) SoundHandler::SINGLETON->PlayMouseClip();
    if (openSettings) {
        openSettings();
        return;
    }
    if (settingsPanel) {
        if (SettingsManager* settings = SettingsManager::SINGLETON.get()) {
            // The pages are handed over once and the owner is remembered, since a second AddScreen
            // would attach a second set of listeners to the same widgets.
            if (!settingsOwner_) {
                settings->AddScreen(settingsPages);
                settingsOwner_ = settings;
            }
            settings->ResetSettingsToStartPage();
        }
        settingsPanel->setActive(true);
        if (menuBox) menuBox->setActive(false);
        return;
    }
    if (noteText) noteText->setText(kSettingsNote);
}

bool PauseMenuHandler::SettingsShown() const {
    return settingsPanel && settingsPanel->activeSelf();
}

// Goes back to the buttons only; the paused flag and the time scale are left alone, so the game
// stays stopped.
void PauseMenuHandler::CloseSettings() {
    if (settingsPanel) settingsPanel->setActive(false);
    if (menuBox) menuBox->setActive(true);
    if (SoundHandler::SINGLETON) SoundHandler::SINGLETON->PlayMouseClip();
}

void PauseMenuHandler::SaveAndQuit() {
    if (DataHandler::SINGLETON) DataHandler::SINGLETON->SaveGame();
    eng::Runtime::get().requestQuit();
}

PauseMenuHandler* BuildPauseMenu() {
    using namespace uifactory;
    using eng::ui::TextAnchor;
    auto* canvas = ScreenCanvas("PauseMenu", 100);
    auto* root = canvas->gameObject();
    // The component goes on the canvas root and not on the panel that gets hidden, because its
    // update has to read Esc while the menu is closed.
    auto* menu = root->addComponent<PauseMenuHandler>();

    // The backdrop takes every click, so nothing behind the menu reacts.
    auto* panel = Fill(root, "Menu");
    AddImage(panel, {0.02f, 0.03f, 0.06f, 0.72f});
    menu->menuPanel = panel->gameObject();
    auto* box =
        Rect(panel->gameObject(), "Box", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {720, 620});
    AddImage(box, {1, 1, 1, 0.97f}, GameArt::Panel(), true);
    AddText(Rect(box->gameObject(), "Title", {0, 1}, {1, 1}, {0.5f, 1}, {0, -30}, {0, 100}), "Pausa", 72,
            colors::text, TextAnchor::MiddleCenter, true);
    auto button = [&](const char* name, float y, glm::vec4 color) {
        return AddButton(Rect(box->gameObject(), name, {0.5f, 1}, {0.5f, 1}, {0.5f, 1}, {0, y}, {460, 96}),
                         name, 40, color, colors::textDark, GameArt::Button());
    };
    // The offsets run down from the top of the 620-high box. Buttons 96 high placed 120 apart
    // leave gaps of 24, and the last one ends at 496. The note takes the space from 24 to 114
    // above the bottom edge, which leaves 10 between them.
    menu->resumeButton = button("Riprendi", -160, colors::good);
    menu->settingsButton = button("Impostazioni", -280, {1, 1, 1, 1});
    menu->quitButton = button("Esci", -400, colors::accent);
    menu->noteText = AddText(Rect(box->gameObject(), "Nota", {0, 0}, {1, 0}, {0.5f, 0}, {0, 24}, {-60, 90}),
                             "", 28, colors::textMuted, TextAnchor::MiddleCenter);
    menu->menuBox = box->gameObject();

    // The settings, in place of the buttons; Esc or "Indietro" goes back to them.
    auto* settings = Rect(panel->gameObject(), "Impostazioni", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f},
                          {0, 0}, {1160, 800});
    AddImage(settings, {0.10f, 0.12f, 0.17f, 0.98f});
    AddText(Rect(settings->gameObject(), "Title", {0, 1}, {0, 1}, {0, 1}, {30, -22}, {300, 60}),
            "Impostazioni", 44, colors::text, TextAnchor::MiddleLeft, true);
    auto* back =
        AddButton(Rect(settings->gameObject(), "Indietro", {1, 1}, {1, 1}, {1, 1}, {-24, -20}, {220, 64}),
                  "Indietro", 30, colors::accent, colors::textDark);
    eng::Ref<PauseMenuHandler> self(menu);
    back->onClick.addListener([self] {
        if (self) self->CloseSettings();
    });
    menu->settingsPages = settingsscreen::BuildPages(settings->gameObject(), 100);
    settings->gameObject()->setActive(false);
    menu->settingsPanel = settings->gameObject();
    panel->gameObject()->setActive(false);
    // Where the walking stick stands, which the computer hides while in use.
    menu->backButton = AddButton(Rect(root, "Indietro", {0, 0}, {0, 0}, {0, 0}, {40, 40}, {300, 110}),
                                 "Indietro", 40, {1, 1, 1, 0.95f}, colors::textDark, GameArt::Button());
    // Its parent is the root, not the menu panel, so it can show while the menu is hidden. From
    // here on update switches it.
    menu->backButton->gameObject()->setActive(false);
    return menu;
}
