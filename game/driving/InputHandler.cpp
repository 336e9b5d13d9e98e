/*
 * Merges touches, on-screen buttons, keyboard and gamepad into one set of values (move, look
 * angles, hand-brake, boost) and raises events for jumping, sprinting and getting in or out. Each
 * update handles look touches first, then button visibility, then the walking or driving input,
 * and last the key and pad presses that stand for buttons. Whether the player drives and has a car
 * in range is not worked out here: it comes in through SetPlayerState and selects the branch
 * taken.
 */
#include "game/driving/InputHandler.h"

#include "engine/input/Input.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Runtime.h"
#include "engine/scene/Time.h"
#include "engine/ui/Button.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Image.h"
#include "game/core/DataHandler.h"
#include "game/core/GameData.h"
#include "game/driving/FixedJoystick.h"

#include <algorithm>

using eng::GamepadAxis;
using eng::GamepadButton;
using eng::Input;
using eng::Key;

namespace {

// The visibility test makes a button that was hidden while still pressed count as released.
bool held(const eng::Ref<eng::ui::Button>& b) {
    return b && b->gameObject()->activeInHierarchy() && b->state() == eng::ui::Selectable::State::Pressed;
}

// Opposite inputs cancel: left and right held together give 0.
int axis(bool negative, bool positive) {
    return (positive ? 1 : 0) - (negative ? 1 : 0);
}

// False for an unassigned button too, so the key handlers test for that case first and let the key
// work without a button.
bool shown(const eng::Ref<eng::ui::Button>& b) {
    return b && b->gameObject()->activeInHierarchy();
}

void show(const eng::Ref<eng::ui::Button>& b, bool on) {
    if (b && b->gameObject()->activeSelf() != on) b->gameObject()->setActive(on);
}

} // namespace

void InputHandler::start() {
    if (!joystick) joystick = eng::Runtime::get().findObjectOfType<FixedJoystick>(true);
    // Looking must leave the stick's finger alone, or walking would block looking around.
    if (FixedJoystick* j = joystick.get()) {
        // The callbacks capture a Ref and test it on each call, so they do nothing once it no
        // longer points to this handler.
        eng::Ref<InputHandler> self(this);
        j->onGrab = [self](int id) {
            if (self) self->SetMoveTouchID(id);
        };
        j->onRelease = [self] {
            if (self) self->ResetMoveTouchID();
        };
    }
    eng::Ref<InputHandler> self(this);
    if (jumpButton)
        jumpButton->onClick.addListener([self] {
            if (self) self->Jump();
        });
    if (enterInCarButton)
        enterInCarButton->onClick.addListener([self] {
            if (self) self->ChangeDriveState();
        });
    if (exitOfCarButton)
        exitOfCarButton->onClick.addListener([self] {
            if (self) self->ChangeDriveState();
        });
    if (changeWalkStateButton)
        changeWalkStateButton->onClick.addListener([self] {
            if (self) self->ChangeWalkState();
        });
    // The object is kept so that update and SetPlayerState can switch the button on and off.
    if (enterInCarButton) enterInCarObject_ = enterInCarButton->gameObject();
    // -1 means that no finger holds the role.
    lastViewTouch = moveTouchID = screenTouchID = -1;
    mouseSensibility = DataHandler::data ? DataHandler::data->sensibility : 0.2f;
}

void InputHandler::update() {
    // Stopped game time (the pause menu) takes no orders for the player.
    if (eng::Time::timeScale() <= 0) {
        // Clearing these keeps input held at the moment of pausing from acting on. The look angles
        // stay, so the view does not turn.
        move = glm::vec2(0.0f);
        handBrake = boost = false;
        return;
    }
    HandleTouches();
    // Read once, because ChangeDriveState can change driving_ through SetPlayerState during this
    // update; the key and pad handlers then both work from the same state.
    const bool driving = isDriving();
    // move still holds the previous frame's value here, so the jump and walk/run buttons appear
    // one update after the movement starts.
    const bool moving = glm::dot(move, move) >= 1e-10f;
    show(jumpButton, moving && !driving);
    show(changeWalkStateButton, moving && !driving);
    mouseY = std::clamp(mouseY, -10.0f, 45.0f);
    if (eng::GameObject* enter = enterInCarObject_.get()) {
        const bool on = !driving && carIsInRange();
        if (enter->activeSelf() != on) enter->setActive(on);
    }

    if (!driving) {
        glm::vec2 stick{0.0f};
        if (FixedJoystick* j = joystick.get()) stick = {j->Horizontal(), j->Vertical()};
        // The keys stand in for the stick while pressed.
        const int kx = axis(Input::getKey(Key::A) || Input::getKey(Key::Left),
                            Input::getKey(Key::D) || Input::getKey(Key::Right));
        const int ky = axis(Input::getKey(Key::S) || Input::getKey(Key::Down),
                            Input::getKey(Key::W) || Input::getKey(Key::Up));
        const glm::vec2 pad(Input::gamepadAxis(GamepadAxis::LeftX), Input::gamepadAxis(GamepadAxis::LeftY));
        // Keys win over the pad and the pad over the on-screen stick; the sources are not added
        // up. Two keys give a diagonal of (1, 1), longer than 1, which PlayerController normalises
        // before walking.
        if (kx != 0 || ky != 0)
            move = glm::vec2(static_cast<float>(kx), static_cast<float>(ky));
        else if (pad != glm::vec2(0.0f))
            move = pad;
        else
            move = stick;
    } else {
        driveFromControls();
    }
    lookWithGamepad();
    pressShownButtonsFromKeys(driving);
    pressShownButtonsFromGamepad(driving);
}

// The right stick turns the view as a finger drag would, at a rate that follows the same sensitivity.
void InputHandler::lookWithGamepad() {
    // Sensitivity 0.2 is the reference at which gamepadLookSpeed applies unchanged. With the stick
    // fully over, 150 degrees per second gives 2.5 degrees in a frame of 1/60 s, and sensitivity
    // 0.4 doubles that.
    const float scale = gamepadLookSpeed * mouseSensibility / 0.2f * eng::Time::deltaTime();
    mouseX += Input::gamepadAxis(GamepadAxis::RightX) * scale;
    mouseY -= Input::gamepadAxis(GamepadAxis::RightY) * scale;
    mouseY = std::clamp(mouseY, -10.0f, 45.0f);
}

// A: get in near the car, else jump; B: get out; the left stick's click: walk/run.
void InputHandler::pressShownButtonsFromGamepad(bool driving) {
    if (driving) {
        if (Input::getGamepadButtonDown(GamepadButton::B) && (!exitOfCarButton || shown(exitOfCarButton)))
            ChangeDriveState();
        return;
    }
    // Range is tested first, so near a car the same press never also jumps. With a jump button
    // assigned, A jumps only while that button is shown, which update allows only when moving on
    // foot.
    if (Input::getGamepadButtonDown(GamepadButton::A)) {
        if (carIsInRange())
            ChangeDriveState();
        else if (!jumpButton || shown(jumpButton))
            Jump();
    }
    if (Input::getGamepadButtonDown(GamepadButton::LeftStick) &&
        (!changeWalkStateButton || shown(changeWalkStateButton)))
        ChangeWalkState();
}

// A key presses the on-screen button it stands for, and only while that button is shown.
void InputHandler::pressShownButtonsFromKeys(bool driving) {
    // Space and Shift are left out here because driveFromControls reads them as held keys for
    // hand-brake and boost.
    if (driving) {
        if (Input::getKeyDown(Key::E) && (!exitOfCarButton || shown(exitOfCarButton))) ChangeDriveState();
        return;
    }
    if (Input::getKeyDown(Key::LeftShift) || Input::getKeyDown(Key::RightShift))
        if (!changeWalkStateButton || shown(changeWalkStateButton)) ChangeWalkState();
    if (Input::getKeyDown(Key::Space) && (!jumpButton || shown(jumpButton))) Jump();
    if (Input::getKeyDown(Key::E) && carIsInRange()) ChangeDriveState();
}

// Buttons and keys set full deflections first; the pad fills in an axis they leave at zero.
void InputHandler::driveFromControls() {
    const bool left = held(steerLeftButton) || Input::getKey(Key::A) || Input::getKey(Key::Left);
    const bool right = held(steerRightButton) || Input::getKey(Key::D) || Input::getKey(Key::Right);
    const bool gas = held(throttleButton) || Input::getKey(Key::W) || Input::getKey(Key::Up);
    const bool stop = held(brakeButton) || Input::getKey(Key::S) || Input::getKey(Key::Down);
    // These two calls overwrite both axes, which also wipes the pad values of the last frame.
    // Without that, the zero tests below would keep a stale pad value in place.
    Steer(axis(left, right));
    Accellerate(axis(stop, gas));
    // A pad steers and presses the pedals by degrees, where the buttons and keys leave off.
    if (move.x == 0) move.x = Input::gamepadAxis(GamepadAxis::LeftX);
    // The triggers are subtracted: right at 0.8 and left at 0.3 give 0.5 forward.
    if (move.y == 0)
        move.y = Input::gamepadAxis(GamepadAxis::RightTrigger) - Input::gamepadAxis(GamepadAxis::LeftTrigger);
    handBrake =
        held(handBrakeButton) || Input::getKey(Key::Space) || Input::getGamepadButton(GamepadButton::X);
    boost = held(boostButton) || Input::getKey(Key::LeftShift) || Input::getKey(Key::RightShift) ||
            Input::getGamepadButton(GamepadButton::RightShoulder);
}

// Lets one finger at a time turn the view. The stick's finger is skipped, and the first other
// touch in the list decides the frame, since each path after that check returns.
void InputHandler::HandleTouches() {
    const auto& touches = Input::touches();
    if (touches.empty()) {
        lastViewTouch = -1;
        return;
    }
    for (const eng::Touch& t : touches) {
        if (t.fingerId == moveTouchID) continue;
        const bool ended = t.phase == eng::TouchPhase::Ended || t.phase == eng::TouchPhase::Canceled;
        // A finger that belongs to a control keeps that role until it ends, and never turns the
        // view.
        if (t.fingerId == screenTouchID) {
            if (ended) screenTouchID = -1;
            return;
        }
        if (t.fingerId != lastViewTouch) {
            // A finger that began on a control stays the control's, wherever it is dragged.
            if (eng::ui::EventSystem::isPointerOverGameObject(t.fingerId) ||
                eng::ui::EventSystem::pointerBeganOverGameObject(t.fingerId)) {
                screenTouchID = t.fingerId;
                return;
            }
            // Recording the start position makes the first difference zero, so the view does not
            // jump to a newly placed finger.
            lastTouchPos = t.position;
            lastViewTouch = t.fingerId;
        }
        if (t.phase == eng::TouchPhase::Moved) {
            // Dragging 50 pixels to the right at sensitivity 0.2 adds 10 degrees. The pitch may
            // pass its limits here; update clamps it right after this call.
            mouseX += (t.position.x - lastTouchPos.x) * mouseSensibility;
            mouseY -= (t.position.y - lastTouchPos.y) * mouseSensibility;
            lastTouchPos = t.position;
        } else if (ended) {
            // Forgetting the finger makes a later touch with the same id start from its own
            // position.
            lastViewTouch = -1;
        }
        return;
    }
    // Reached only when each touch in the list was the stick's finger.
    lastViewTouch = -1;
}

void InputHandler::Jump() {
    OnJump.raise();
}

// One event serves both getting in and getting out; PlayerController chooses by its own driving
// state.
void InputHandler::ChangeDriveState() {
    OnDriveRequest.raise();
}

void InputHandler::ChangeWalkState() {
    // The flag changes before the event is raised, so a listener that asks IsSprinting gets the
    // new state.
    if (!sprinting_) {
        sprinting_ = true;
        OnSprintStart.raise();
    } else {
        sprinting_ = false;
        OnSprintEnd.raise();
    }
    showWalkStateSprite();
}

void InputHandler::showWalkStateSprite() {
    // A sprite without a texture leaves the current picture in place.
    if (eng::ui::Image* img = changeWalkStateImage.get())
        if (const auto& s = sprinting_ ? runSprite : walkSprite; s.texture) img->setSprite(s);
}

void InputHandler::EnableCarUI() {
    carUI_ = true;
    if (carUIContainer) carUIContainer->setActive(true);
    // Switching the joystick off runs its onDisable, which lets go of a finger still on it and so
    // frees moveTouchID.
    if (joystick) joystick->gameObject()->setActive(false);
}

void InputHandler::DisableCarUI() {
    carUI_ = false;
    if (carUIContainer) carUIContainer->setActive(false);
    // A hide request made while driving takes effect here, when the walking controls would return.
    if (joystick) joystick->gameObject()->setActive(!joystickHidden_);
    // The walking branch of update does not write these two, so without the reset they would stay
    // on after leaving the car.
    handBrake = boost = false;
}

void InputHandler::HideJoystick(bool hidden) {
    if (joystickHidden_ == hidden) return;
    joystickHidden_ = hidden;
    // While the car controls are up, only the flag is stored; DisableCarUI applies it later.
    if (joystick && !carUI_) joystick->gameObject()->setActive(!hidden);
}

void InputHandler::Steer(int direction) {
    move.x = static_cast<float>(std::clamp(direction, -1, 1));
}

void InputHandler::Accellerate(int amount) {
    move.y = static_cast<float>(std::clamp(amount, -1, 1));
}

void InputHandler::ChangeSensibility(float target) {
    mouseSensibility = target;
}

void InputHandler::SetMoveTouchID(int ID) {
    moveTouchID = ID;
}

void InputHandler::ResetMoveTouchID() {
    moveTouchID = -1;
}

// The only writer of driving_ and carInRange_, so both keep their values until the next call.
void InputHandler::SetPlayerState(bool driving, bool carInRange) {
    driving_ = driving;
    carInRange_ = carInRange;
    // The enter button follows at once, whichever of the two updates runs first in a frame.
    if (eng::GameObject* enter = enterInCarObject_.get()) {
        const bool on = !driving && carInRange;
        if (enter->activeSelf() != on) enter->setActive(on);
    }
}

bool InputHandler::isDriving() const {
    return driving_;
}

bool InputHandler::carIsInRange() const {
    return carInRange_;
}
