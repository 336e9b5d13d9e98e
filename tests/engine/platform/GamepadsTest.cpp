// A pad made with SDL's virtual joystick API, plugged in and out while the
// game's input reads it, with no display at all.
#include "engine/platform/Gamepads.h"
#include "engine/input/Input.h"

#include <SDL.h>
#include <gtest/gtest.h>

namespace {

using eng::GamepadAxis;
using eng::GamepadButton;
using eng::Input;

class GamepadsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "dummy");
        ASSERT_EQ(SDL_Init(SDL_INIT_EVENTS), 0) << SDL_GetError();
        Input::reset();
        Input::setGamepadConnected(false);
        ASSERT_TRUE(pads.init());
    }
    void TearDown() override {
        if (joystick) SDL_JoystickClose(joystick);
        if (device >= 0) SDL_JoystickDetachVirtual(device);
        Input::setGamepadConnected(false);
        SDL_Quit();
    }
    // What the platform does each frame: edges cleared, events handed over, sticks read.
    void frame() {
        Input::beginFrame();
        SDL_Event e;
        while (SDL_PollEvent(&e))
            pads.handleEvent(e);
        pads.update();
    }
    void plugIn() {
        device = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX,
                                           SDL_CONTROLLER_BUTTON_MAX, 0);
        ASSERT_GE(device, 0) << SDL_GetError();
        joystick = SDL_JoystickOpen(device);
        ASSERT_NE(joystick, nullptr) << SDL_GetError();
        frame();
    }
    void unplug() {
        SDL_JoystickClose(joystick);
        joystick = nullptr;
        SDL_JoystickDetachVirtual(device);
        device = -1;
        frame();
    }
    void axis(SDL_GameControllerAxis a, Sint16 v) { SDL_JoystickSetVirtualAxis(joystick, a, v); }
    void button(SDL_GameControllerButton b, bool down) {
        SDL_JoystickSetVirtualButton(joystick, b, down ? 1 : 0);
    }

    eng::Gamepads pads;
    int device = -1;
    SDL_Joystick* joystick = nullptr;
};

TEST_F(GamepadsTest, HotPluggedPadDrivesSticksTriggersAndButtons) {
    frame();
    EXPECT_FALSE(Input::gamepadConnected());
    plugIn();
    ASSERT_TRUE(Input::gamepadConnected());
    EXPECT_EQ(pads.connected(), 1);

    // Left stick full up and half right; SDL's y grows downward, the game's upward.
    axis(SDL_CONTROLLER_AXIS_LEFTY, -32768);
    axis(SDL_CONTROLLER_AXIS_RIGHTX, 32767);
    // A virtual trigger spans the whole axis: -32768 released, 0 half way, 32767 fully in.
    axis(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 32767);
    axis(SDL_CONTROLLER_AXIS_TRIGGERLEFT, 0);
    frame();
    EXPECT_NEAR(Input::gamepadAxis(GamepadAxis::LeftY), 1.0f, 1e-3f);
    EXPECT_NEAR(Input::gamepadAxis(GamepadAxis::LeftX), 0.0f, 1e-3f);
    EXPECT_NEAR(Input::gamepadAxis(GamepadAxis::RightX), 1.0f, 1e-3f);
    EXPECT_NEAR(Input::gamepadAxis(GamepadAxis::RightTrigger), 1.0f, 1e-3f);
    EXPECT_NEAR(Input::gamepadAxis(GamepadAxis::LeftTrigger), (0.5f - 0.05f) / 0.95f, 0.01f);

    // A resting stick that drifts a little reads as centred.
    axis(SDL_CONTROLLER_AXIS_LEFTY, 3000);
    axis(SDL_CONTROLLER_AXIS_LEFTX, -3000);
    frame();
    EXPECT_EQ(Input::gamepadAxis(GamepadAxis::LeftX), 0.0f);
    EXPECT_EQ(Input::gamepadAxis(GamepadAxis::LeftY), 0.0f);

    const struct {
        SDL_GameControllerButton sdl;
        GamepadButton game;
    } buttons[] = {{SDL_CONTROLLER_BUTTON_A, GamepadButton::A},
                   {SDL_CONTROLLER_BUTTON_B, GamepadButton::B},
                   {SDL_CONTROLLER_BUTTON_START, GamepadButton::Start},
                   {SDL_CONTROLLER_BUTTON_LEFTSTICK, GamepadButton::LeftStick}};
    for (const auto& b : buttons) {
        SCOPED_TRACE(static_cast<int>(b.game));
        button(b.sdl, true);
        frame();
        EXPECT_TRUE(Input::getGamepadButtonDown(b.game));
        EXPECT_TRUE(Input::getGamepadButton(b.game));
        frame();
        EXPECT_FALSE(Input::getGamepadButtonDown(b.game)) << "a press is an edge of one frame";
        EXPECT_TRUE(Input::getGamepadButton(b.game));
        button(b.sdl, false);
        frame();
        EXPECT_TRUE(Input::getGamepadButtonUp(b.game));
        EXPECT_FALSE(Input::getGamepadButton(b.game));
    }

    // Unplugged with the throttle and A held: nothing stays pressed.
    axis(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 32767);
    button(SDL_CONTROLLER_BUTTON_A, true);
    frame();
    ASSERT_TRUE(Input::getGamepadButton(GamepadButton::A));
    unplug();
    EXPECT_FALSE(Input::gamepadConnected());
    EXPECT_EQ(pads.connected(), 0);
    EXPECT_FALSE(Input::getGamepadButton(GamepadButton::A));
    EXPECT_EQ(Input::gamepadAxis(GamepadAxis::RightTrigger), 0.0f);

    // And plugged in again, it plays again.
    plugIn();
    EXPECT_TRUE(Input::gamepadConnected());
    axis(SDL_CONTROLLER_AXIS_LEFTX, 32767);
    frame();
    EXPECT_NEAR(Input::gamepadAxis(GamepadAxis::LeftX), 1.0f, 1e-3f);
}

} // namespace
