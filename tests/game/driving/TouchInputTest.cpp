/*
 * Feeds touches and keys to the input handler frame by frame and checks what comes out: the look
 * angles, the move vector, the buttons and which finger holds which role. The first group runs the
 * controls without a player. The second adds a floor and a player, and checks that each on-screen
 * control and its key give the same values. State carries over from frame to frame, so looped
 * cases release their finger or key before the next one starts.
 */
#include "PlayerFixture.h"

#include "engine/ui/Button.h"
#include "game/driving/FixedJoystick.h"

using eng::Input;
using eng::Key;

namespace {

// Open screen, away from every control of the layout.
constexpr glm::vec2 kOpenA{640, 420};
constexpr glm::vec2 kOpenB{760, 300};

// Builds the controls with no player, so `player` stays null in these tests.
class TouchInputTest : public PlayerWorld {
  protected:
    void SetUp() override {
        PlayerWorld::SetUp();
        world(false);
        frame(); // start
        // A fatal failure in SetUp keeps the test body from running, so no look check starts with
        // a pointer that already counts as over the UI.
        ASSERT_FALSE(eng::ui::EventSystem::isPointerOverGameObject(0));
    }
};

TEST_F(TouchInputTest, FingerThatBeganOnAControlNeverLooksAndIsForgottenWhenLifted) {
    // The walk/run button shows while moving.
    frame([&] { Input::keyDown(Key::W); });
    frame();
    ASSERT_TRUE(input->changeWalkStateButton->gameObject()->activeInHierarchy());
    // Read only now, because the button is hidden until the held key has had its effect.
    const glm::vec2 onButton = centreOf(input->changeWalkStateButton.get());
    const float startX = input->mouseX, startY = input->mouseY;
    frame([&] { Input::touchDown(7, onButton); });
    EXPECT_EQ(input->screenTouchID, 7);
    // The finger slides off the button and then 200 px across open screen. Its role was settled
    // where it went down, so it must not start to look on the way.
    frame([&] { Input::touchMove(7, kOpenA); });
    frame([&] { Input::touchMove(7, kOpenA + glm::vec2(200, 60)); });
    EXPECT_EQ(input->lastViewTouch, -1);
    EXPECT_FLOAT_EQ(input->mouseX, startX);
    EXPECT_FLOAT_EQ(input->mouseY, startY);
    frame([&] { Input::touchUp(7, kOpenA + glm::vec2(200, 60)); });
    EXPECT_EQ(input->screenTouchID, -1);
}

TEST_F(TouchInputTest, OnlyTheFirstFreeFingerLooksAndTheNextTakesOverWhenItLifts) {
    // Half a unit per pixel gives the numbers below: 40 px to the right makes 20, and 20 px down
    // makes 10.
    input->mouseSensibility = 0.5f;
    frame([&] {
        Input::touchDown(1, kOpenA);
        Input::touchDown(2, kOpenB);
    });
    EXPECT_EQ(input->lastViewTouch, 1);
    frame([&] {
        Input::touchMove(1, kOpenA + glm::vec2(40, 0));
        // If this finger counted too, its -300 px would move mouseX by another -150.
        Input::touchMove(2, kOpenB + glm::vec2(-300, 100));
    });
    EXPECT_FLOAT_EQ(input->mouseX, 20.0f) << "dragging right turns right; the second finger is ignored";
    EXPECT_FLOAT_EQ(input->mouseY, 0.0f);

    frame([&] { Input::touchUp(1, kOpenA + glm::vec2(40, 0)); });
    frame(); // finger 1 is gone; finger 2 becomes the look touch where it stands
    EXPECT_EQ(input->lastViewTouch, 2);
    // Finger 2 already stands at +100, so this frame moves it by -20 px. Only that step counts,
    // not the way it went while finger 1 was looking, so mouseX stays at 20.
    frame([&] { Input::touchMove(2, kOpenB + glm::vec2(-300, 100 - 20)); });
    EXPECT_FLOAT_EQ(input->mouseX, 20.0f);
    EXPECT_FLOAT_EQ(input->mouseY, 10.0f) << "dragging down raises the pitch (looks down)";
    frame([&] { Input::touchUp(2, kOpenB); });
    EXPECT_EQ(input->lastViewTouch, -1);
}

TEST_F(TouchInputTest, HoldingTheStickLeavesASecondFingerFreeToLook) {
    const glm::vec2 stick = centreOf(input->joystick.get());
    // Going down 100 px above the centre deflects the stick at once, with no drag needed.
    frame([&] { Input::touchDown(0, stick + glm::vec2(0, 100)); });
    EXPECT_EQ(input->moveTouchID, 0);
    frame([&] { Input::touchDown(1, kOpenA); });
    EXPECT_GT(input->move.y, 0.3f);
    frame([&] { Input::touchMove(1, kOpenA + glm::vec2(10, 0)); });
    EXPECT_EQ(input->lastViewTouch, 1);
    EXPECT_FLOAT_EQ(input->mouseX, 10 * input->mouseSensibility);
    frame([&] { Input::touchUp(0, stick); });
    frame();
    EXPECT_EQ(input->moveTouchID, -1);
    EXPECT_FLOAT_EQ(input->move.y, 0.0f);
}

TEST_F(TouchInputTest, PitchStaysWithinMinusTenAndFortyFive) {
    struct Case {
        float dy; // finger travel in pixels per frame (up positive)
        float expected;
    } cases[] = {{-4000, 45}, {4000, -10}, {-20, 4}};
    // The first two cases run far past a limit. The third stays inside: 20 px down for a pitch of
    // 4 means 0.2 per pixel at the sensitivity the controls start with.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dy);
        // Each case starts level, since the one before may have left the pitch at a limit.
        input->mouseY = 0;
        glm::vec2 p = kOpenA;
        frame([&] { Input::touchDown(4, p); });
        // The travel is split over three frames, about 1333 px each for the large cases, so the
        // limits are checked during the drag and not just at its end.
        for (int i = 0; i < 3; ++i) {
            p.y += c.dy / 3;
            frame([&] { Input::touchMove(4, p); });
            EXPECT_GE(input->mouseY, -10.0f);
            EXPECT_LE(input->mouseY, 45.0f);
        }
        EXPECT_NEAR(input->mouseY, c.expected, 1e-4f);
        frame([&] { Input::touchUp(4, p); });
        // One frame without the finger, so the next case can use id 4 again as a new touch.
        frame();
    }
}

TEST_F(TouchInputTest, JumpAndWalkRunShowOnlyWhileTheStickIsDeflected) {
    EXPECT_FALSE(input->jumpButton->gameObject()->activeSelf());
    // The key stands in for the stick here: either one makes the player move, and that is what
    // shows the buttons.
    frame([&] { Input::keyDown(Key::W); });
    frame();
    EXPECT_TRUE(input->jumpButton->gameObject()->activeSelf());
    EXPECT_TRUE(input->changeWalkStateButton->gameObject()->activeSelf());
    frame([&] { Input::keyUp(Key::W); });
    frame();
    EXPECT_FALSE(input->jumpButton->gameObject()->activeSelf());
    EXPECT_FALSE(input->changeWalkStateButton->gameObject()->activeSelf());
}

} // namespace

namespace {

// The same values must come out whether the player uses the screen or the keyboard.
class ControlMappingTest : public PlayerWorld {
  protected:
    // The floor's top is at height 0 and the player starts 0.02 above it, so it has ground under
    // it from the first frame.
    void SetUp() override {
        PlayerWorld::SetUp();
        floor();
        world(true);
        frame();
    }
    // Press and release fall in separate frames so that both are seen, and a third frame lets the
    // result settle. The control must be showing, so for the walk/run and jump buttons the caller
    // keeps a move key down.
    void tap(eng::Component* c) {
        const glm::vec2 p = centreOf(c);
        frame([&] { Input::touchDown(9, p); });
        frame([&] { Input::touchUp(9, p); });
        frame();
    }
};

TEST_F(ControlMappingTest, KeysDriveTheSameWalkingValuesAsTheStickAndButtons) {
    const glm::vec2 stick = centreOf(input->joystick.get());
    struct Case {
        glm::vec2 push; // screen pixels from the stick's centre, past its rim
        Key key;
    } cases[] = {{{400, 0}, Key::D}, {{-400, 0}, Key::A}, {{0, 400}, Key::W}, {{0, -400}, Key::Down}};
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.key));
        frame([&] { Input::touchDown(2, stick); });
        frame([&] { Input::touchMove(2, stick + c.push); });
        frame();
        const glm::vec2 byStick = input->move;
        frame([&] { Input::touchUp(2, stick + c.push); });
        frame();
        // The move must be back at zero before the key goes down, or the key's reading could be
        // left over from the stick.
        EXPECT_EQ(input->move, glm::vec2(0.0f));
        frame([&] { Input::keyDown(c.key); });
        const glm::vec2 byKey = input->move;
        frame([&] { Input::keyUp(c.key); });
        frame();
        EXPECT_NEAR(byStick.x, byKey.x, 1e-5f);
        EXPECT_NEAR(byStick.y, byKey.y, 1e-5f);
        EXPECT_NEAR(glm::length(byKey), 1.0f, 1e-5f);
    }

    // Walk/run and jump: a tap on the button and the key do the same, while moving.
    int jumps = 0;
    // The handler writes to a local variable, so it has to be removed under the same owner and
    // number before the test returns.
    input->OnJump.add(this, 1, [&] { ++jumps; });
    // W stays down for the rest of the test, because both buttons hide when the player stops.
    frame([&] { Input::keyDown(Key::W); });
    frame();
    // The button switches from walking to running and Shift switches back, which shows that both
    // flip the same state.
    tap(input->changeWalkStateButton.get());
    EXPECT_TRUE(input->IsSprinting());
    EXPECT_FLOAT_EQ(player->moveSpeed, player->sprintSpeed);
    frame([&] { Input::keyDown(Key::LeftShift); });
    frame([&] { Input::keyUp(Key::LeftShift); });
    EXPECT_FALSE(input->IsSprinting());
    EXPECT_FLOAT_EQ(player->moveSpeed, player->walkSpeed);
    tap(input->jumpButton.get());
    EXPECT_EQ(jumps, 1);
    frame([&] { Input::keyDown(Key::Space); });
    frame([&] { Input::keyUp(Key::Space); });
    EXPECT_EQ(jumps, 2);
    input->OnJump.remove(this, 1);
}

TEST_F(ControlMappingTest, KeysDriveTheSameCarValuesAsTheCarButtons) {
    // Driving as far as the controls are concerned; the player's own update stays out of it.
    player->setEnabled(false);
    player->isDriving = true;
    input->SetPlayerState(true, false);
    input->EnableCarUI();
    frame();
    EXPECT_FALSE(input->joystick->gameObject()->activeInHierarchy())
        << "stick and car controls never together";
    EXPECT_FALSE(input->jumpButton->gameObject()->activeSelf());

    struct Values {
        glm::vec2 move;
        bool handBrake, boost;
    };
    // Takes a copy, so the button's values survive its release and can be compared after the key
    // has been tried.
    auto read = [&] { return Values{input->move, input->handBrake, input->boost}; };
    struct Case {
        eng::ui::Button* button;
        Key key;
        Values expected;
    } cases[] = {
        {input->steerLeftButton.get(), Key::A, {{-1, 0}, false, false}},
        {input->steerRightButton.get(), Key::Right, {{1, 0}, false, false}},
        {input->throttleButton.get(), Key::W, {{0, 1}, false, false}},
        {input->brakeButton.get(), Key::S, {{0, -1}, false, false}},
        {input->handBrakeButton.get(), Key::Space, {{0, 0}, true, false}},
        {input->boostButton.get(), Key::LeftShift, {{0, 0}, false, true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button->gameObject()->name());
        const glm::vec2 p = centreOf(c.button);
        frame([&] { Input::touchDown(6, p); });
        frame();
        const Values byButton = read();
        frame([&] { Input::touchUp(6, p); });
        frame();
        EXPECT_EQ(read().move, glm::vec2(0.0f)) << "releasing the control lets go";
        frame([&] { Input::keyDown(c.key); });
        const Values byKey = read();
        frame([&] { Input::keyUp(c.key); });
        frame();
        // Button and key are each held against the expected values, not just against each other,
        // so a mistake they share still fails.
        EXPECT_EQ(byButton.move, c.expected.move);
        EXPECT_EQ(byButton.handBrake, c.expected.handBrake);
        EXPECT_EQ(byButton.boost, c.expected.boost);
        EXPECT_EQ(byKey.move, c.expected.move);
        EXPECT_EQ(byKey.handBrake, c.expected.handBrake);
        EXPECT_EQ(byKey.boost, c.expected.boost);
    }
    EXPECT_FALSE(input->IsSprinting()) << "Shift while driving is the boost, not walk/run";
}

} // namespace
