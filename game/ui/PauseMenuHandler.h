#pragma once
// The pause menu of the desktop game, and the one place Esc is read: Esc first
// closes the computer screen that is open, then leaves the computer, then
// opens this menu ("Riprendi", "Impostazioni", "Esci"), which stops game time
// while it shows. Closing the menu gives the time scale back.
#include "engine/scene/Component.h"
#include "engine/scene/Object.h"
#include "game/ui/SettingsScreen.h"

#include <functional>

namespace eng {
class GameObject;
}
namespace eng::ui {
class Button;
class Text;
} // namespace eng::ui
class InputHandler;
class SettingsManager;
class UIHandler;

class PauseMenuHandler : public eng::Component {
  public:
    static eng::Ref<PauseMenuHandler> SINGLETON;

    eng::Ref<eng::GameObject> menuPanel; ///< backdrop and buttons; shown only while paused
    eng::Ref<eng::ui::Button> resumeButton, settingsButton, quitButton;
    eng::Ref<eng::ui::Text> noteText; ///< a line under the buttons (the settings note)
    /// "Indietro": the on-screen Esc, shown while the computer fills the window (touch has no Esc).
    eng::Ref<eng::ui::Button> backButton;
    /// The touch controls, whose stick would cover the computer's screen; may be empty.
    eng::Ref<InputHandler> input;
    /// Opens the game's settings screen; unset, the menu's own settings panel opens (or, without
    /// one, a note explains where the settings are).
    std::function<void()> openSettings;
    /// The menu's box of buttons, and the settings pages shown in its place.
    eng::Ref<eng::GameObject> menuBox, settingsPanel;
    /// The widgets of settingsPanel, handed to the settings component when they first open (the
    /// showrooms' computers wake with their buildings, after this menu is built).
    SettingsWidgets settingsPages;
    bool SettingsShown() const;
    void CloseSettings();

    void awake() override;
    void start() override;
    void update() override;
    void onDestroy() override;

    /// One press of Esc (or the pad's back button): the first of the three steps that applies.
    void Back();
    void Pause();
    void Resume();
    bool IsPaused() const { return paused_; }
    void OpenSettings();
    /// The button that Return or the pad's A presses: 0 "Riprendi", 1 "Impostazioni", 2 "Esci".
    void Select(int index);
    int Selected() const { return selected_; }
    void Activate(int index);
    /// Keeps the record and ends the program.
    void SaveAndQuit();

    /// Closes the open screen of the computer (a confirmation first, then the screen); false
    /// when none is open.
    static bool CloseOpenScreen(UIHandler& computer);

  private:
    bool paused_ = false;
    eng::Ref<SettingsManager> settingsOwner_;
    int selected_ = 0;
    float timeScaleBefore_ = 1.0f;
};

/// The menu's canvas (drawn over everything) with its component, hidden.
PauseMenuHandler* BuildPauseMenu();
