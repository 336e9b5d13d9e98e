#pragma once
// The player's controls on a touch screen: the walking stick, free touches for
// looking around, the jump, walk/run, enter and exit buttons, and the car
// controls shown while driving. The player character reads move, mouseX and
// mouseY each frame and listens to the four events.
//
// On the desktop the mouse is finger 0 and the keyboard presses the same
// controls: WASD/arrows the stick and the pedals, Shift walk/run (boost while
// driving), Space jump (hand-brake while driving), E enter and leave. A game
// controller plays too: left stick walks or steers, right stick looks, the
// triggers are the pedals, A jumps or gets in, B gets out, X hand-brake, RB boost.
#include "engine/scene/Component.h"
#include "engine/scene/Event.h"
#include "engine/scene/Object.h"
#include "engine/ui/Sprite.h"

#include <glm/glm.hpp>

namespace eng {
class GameObject;
}
namespace eng::ui {
class Button;
class Image;
} // namespace eng::ui
class FixedJoystick;

class InputHandler : public eng::Component {
  public:
    /// Accumulated look heading and pitch, degrees; mouseY stays within -10..45.
    float mouseX = 0;
    float mouseY = 0;
    /// Walking or driving input, each -1..1: x sideways/steering, y forward/throttle.
    glm::vec2 move{0.0f};
    /// Degrees of look per pixel of finger travel.
    float mouseSensibility = 0.2f;
    /// Degrees per second of look with the pad's right stick fully over, at the default sensitivity.
    float gamepadLookSpeed = 150.0f;

    eng::Ref<FixedJoystick> joystick; ///< found in the scene at start when not set
    glm::vec2 lastTouchPos{0.0f};
    int lastViewTouch = -1; ///< the finger that looks around
    int moveTouchID = -1;   ///< the finger reserved for the stick
    int screenTouchID = -1; ///< a finger that began on a control

    eng::Event<> OnDriveRequest;
    eng::Event<> OnSprintStart;
    eng::Event<> OnSprintEnd;
    eng::Event<> OnJump;

    eng::Ref<eng::ui::Button> jumpButton;
    eng::Ref<eng::ui::Button> exitOfCarButton;
    eng::Ref<eng::ui::Button> enterInCarButton;
    eng::Ref<eng::ui::Button> changeWalkStateButton;
    eng::Ref<eng::ui::Image> changeWalkStateImage;
    eng::ui::Sprite walkSprite;
    eng::ui::Sprite runSprite;
    eng::Ref<eng::GameObject> carUIContainer;

    /// Car controls held down; Steer/Accellerate follow them every frame while driving.
    eng::Ref<eng::ui::Button> steerLeftButton;
    eng::Ref<eng::ui::Button> steerRightButton;
    eng::Ref<eng::ui::Button> throttleButton;
    eng::Ref<eng::ui::Button> brakeButton;
    eng::Ref<eng::ui::Button> handBrakeButton;
    eng::Ref<eng::ui::Button> boostButton;
    /// Hand-brake and boost held (read by the player character while driving).
    bool handBrake = false;
    bool boost = false;

    void start() override;
    void update() override;

    void Jump();
    void ChangeDriveState();
    void ChangeWalkState();
    void EnableCarUI();
    void DisableCarUI();
    /// Keeps the walking stick off screen while `hidden` (a full-window screen is in the way).
    void HideJoystick(bool hidden);
    /// direction -1, 0 or +1: sets move.x.
    void Steer(int direction);
    /// amount -1, 0 or +1: sets move.y.
    void Accellerate(int amount);
    void ChangeSensibility(float target);
    void SetMoveTouchID(int ID);
    void ResetMoveTouchID();

    /// The free-look touch bookkeeping of one frame (public for tests).
    void HandleTouches();
    /// True while the walk/run button shows the run picture.
    bool IsSprinting() const { return sprinting_; }
    /// The car's controls show in place of the walking ones.
    bool CarUIShown() const { return carUI_; }
    /// The player character tells whether it drives and whether its car is near enough to enter.
    void SetPlayerState(bool driving, bool carInRange);

  private:
    bool isDriving() const;
    bool carIsInRange() const;
    void pressShownButtonsFromKeys(bool driving);
    void pressShownButtonsFromGamepad(bool driving);
    void lookWithGamepad();
    void driveFromControls();
    void showWalkStateSprite();

    eng::Ref<eng::GameObject> enterInCarObject_;
    bool sprinting_ = false;
    bool driving_ = false;
    bool carUI_ = false;
    bool joystickHidden_ = false;
    bool carInRange_ = false;
};
