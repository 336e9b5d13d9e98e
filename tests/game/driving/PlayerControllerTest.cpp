/*
 * Plays the player's controller with simulated keyboard, mouse and gamepad input and reads back
 * the resulting movement, sounds, animator values, camera and car controls. The fixtures build on
 * one another: a player standing on a floor, then a personal car to get into, then a connected
 * pad. Input is set at the start of a frame and stays held until it is released, so a press is a
 * down frame followed by an up frame. Sixty frames make one second, which lets distances be
 * compared directly with speeds. Several checks need an extra frame, because ground contact, range
 * and physics changes are picked up on a later one.
 */
#include "DrivingFixture.h"
#include "PlayerFixture.h"

#include "engine/audio/AudioSource.h"
#include "engine/physics/CharacterController.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/scene/Animator.h"
#include "engine/scene/Prefab.h"
#include "engine/scene/Time.h"
#include "engine/ui/Button.h"
#include "game/core/MessageHandler.h"
#include "game/core/PersCarScripObj.h"
#include "game/driving/DrivableCar.h"
#include "game/driving/FixedJoystick.h"
#include "game/driving/VehicleCamera.h"
#include "game/driving/VehicleControl.h"

#include <algorithm>

using eng::Input;
using eng::Key;

namespace {

// Every test starts with the player already standing on the floor.
class PlayerControllerTest : public PlayerWorld {
  protected:
    void SetUp() override {
        PlayerWorld::SetUp();
        floor();
        world(true);
        frames(30); // settle on the floor
        // Stops here if the player never landed, since the tests measure from a grounded start.
        ASSERT_TRUE(player->controller->isGrounded());
    }
    glm::vec3 feet() const { return player->transform().position(); }
};

TEST_F(PlayerControllerTest, WalksAtWalkSpeedAndSprintsAtRunSpeedOnTheFloor) {
    struct Case {
        bool sprint;
        // A pointer to member, so the expected speed is read from the live player and tuning it
        // does not break the test.
        float PlayerController::*speed;
    } cases[] = {{false, &PlayerController::walkSpeed}, {true, &PlayerController::sprintSpeed}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sprint ? "sprint" : "walk");
        frame([&] { Input::keyDown(Key::W); });
        frames(5); // the walk/run button shows while moving
        // Sprinting is a toggle that outlives the key, so Shift is tapped only when the current
        // state differs from the one wanted. The player is already moving, because the toggle's
        // button shows only then.
        if (c.sprint != input->IsSprinting()) {
            frame([&] { Input::keyDown(Key::LeftShift); });
            frame([&] { Input::keyUp(Key::LeftShift); });
        }
        frames(10);
        const glm::vec3 a = feet();
        int airborne = 0;
        // One second of walking, so the distance covered in metres equals the speed in metres per
        // second.
        for (int i = 0; i < 60; ++i) {
            frame();
            airborne += player->controller->isGrounded() ? 0 : 1;
        }
        EXPECT_EQ(airborne, 0);
        const glm::vec3 b = feet();
        const float expected = player->*c.speed;
        EXPECT_NEAR(glm::length(glm::vec2(b.x - a.x, b.z - a.z)), expected, expected * 0.03f);
        EXPECT_NEAR(b.y, a.y, 0.01f) << "stays on the floor";
        EXPECT_TRUE(player->walkSource->isPlaying()) << "footsteps while walking";
        // The footstep pitch follows the speed: at 4 m/s it would be 4 x 0.325 = 1.3.
        EXPECT_NEAR(player->walkSource->pitch(), expected * 0.325f, expected * 0.03f);
        frame([&] { Input::keyUp(Key::W); });
        // Time for the animator's speed value to settle back to zero rather than drop in one
        // frame.
        frames(60);
        EXPECT_FALSE(player->walkSource->isPlaying());
        EXPECT_NEAR(player->animator->getFloat("Speed"), 0.0f, 0.01f);
    }
    // If the two speeds were equal, the sprint case would prove nothing.
    EXPECT_NE(player->walkSpeed, player->sprintSpeed);
}

TEST_F(PlayerControllerTest, SecondJumpWithinTheDelayIsRefused) {
    player->OnJumpListener();
    // Despite its name, jumpFinalHeight is the upward speed a jump starts with, and
    // characterGravity.y is the current vertical speed.
    EXPECT_FLOAT_EQ(player->characterGravity.y, player->jumpFinalHeight);
    EXPECT_TRUE(player->animator->getBool("Jump"));
    EXPECT_TRUE(player->jumpAndFallSource->isPlaying());
    // This is a point in time, now plus jumpDelay, not a remaining duration, so it can be compared
    // with the clock below.
    const float until = player->jumpTimeoutDelta;
    EXPECT_NEAR(until, eng::Time::timeSinceLevelLoad() + player->jumpDelay, 1e-4f);
    frames(6);
    EXPECT_GT(feet().y, 0.1f) << "in the air";
    const float vy = player->characterGravity.y;
    player->OnJumpListener();
    // A refused jump must neither relaunch the player nor push the end of the delay further away.
    EXPECT_FLOAT_EQ(player->characterGravity.y, vy) << "refused";
    EXPECT_FLOAT_EQ(player->jumpTimeoutDelta, until);
    while (eng::Time::timeSinceLevelLoad() < until)
        frame();
    player->OnJumpListener();
    EXPECT_FLOAT_EQ(player->characterGravity.y, player->jumpFinalHeight) << "allowed once the delay is over";
}

// A jump a player can see: about a metre up and most of a second in the air.
TEST_F(PlayerControllerTest, JumpRisesAboutAMetreAndStaysUpAbout0point85Seconds) {
    const float ground = feet().y;
    player->OnJumpListener();
    float top = ground;
    int airborne = 0;
    // One frame first, because the controller still reports ground contact until it has moved;
    // otherwise the loop would end before it began.
    frame();
    // Capped at three seconds, so a player who never lands fails the assertion below rather than
    // hanging the test.
    for (int i = 0; i < 180 && !player->controller->isGrounded(); ++i) {
        top = std::max(top, feet().y);
        ++airborne;
        frame();
    }
    ASSERT_TRUE(player->controller->isGrounded()) << "lands again";
    EXPECT_NEAR(top - ground, 1.0f, 0.12f);
    // The added 1 counts the frame run before the loop. The tolerance accepts 48 to 54 frames,
    // about 0.8 to 0.9 seconds.
    EXPECT_NEAR(static_cast<float>(airborne + 1) / 60.0f, 0.85f, 0.06f);
    EXPECT_GE(player->jumpDelay, static_cast<float>(airborne + 1) / 60.0f)
        << "no second jump can start in the air";
}

TEST_F(PlayerControllerTest, FallingCountsAfterTheFallDelayAndLandingSoundsOnce) {
    player->transform().setPosition({0, 4, 0});
    // Silences the source, so that a sound heard later can only come from the landing.
    player->jumpAndFallSource->stop();
    frames(2); // the first frame still reads the last move's ground contact
    EXPECT_FALSE(player->animator->getBool("Grounded"));
    EXPECT_FALSE(player->animator->getBool("FreeFall")) << "not before fallDelay";
    const float start = eng::Time::timeSinceLevelLoad();
    // The two-second limit ends the loop even if the flag is never set.
    while (!player->animator->getBool("FreeFall") && eng::Time::timeSinceLevelLoad() < start + 2)
        frame();
    // The fall began shortly before start was read, so just over one frame of slack is allowed.
    EXPECT_GE(eng::Time::timeSinceLevelLoad() - start, player->fallDelay - 0.02f);
    EXPECT_FALSE(player->jumpAndFallSource->isPlaying());
    for (int i = 0; i < 120 && !player->controller->isGrounded(); ++i)
        frame();
    // The animator and the thud react to the contact of the previous move, one frame after
    // landing.
    frame();
    EXPECT_FALSE(player->animator->getBool("FreeFall"));
    EXPECT_TRUE(player->jumpAndFallSource->isPlaying()) << "landing thud";
    EXPECT_GE(player->jumpAndFallSource->pitch(), 1.0f);
    EXPECT_LE(player->jumpAndFallSource->pitch(), 1.15f);
}

TEST_F(PlayerControllerTest, CameraSitsBehindTheNeckWithThePitchOfTheLook) {
    // mouseX and mouseY hold the accumulated yaw and pitch in degrees, not the movement of one
    // frame.
    input->mouseX = 90;
    input->mouseY = 30;
    frame();
    auto& cam = player->cameraT->transform();
    EXPECT_NEAR(cam.eulerAngles().x, 30, 0.01f);
    EXPECT_NEAR(cam.eulerAngles().y, 90, 0.01f);
    // Facing +x, the camera is behind (-x) and above the neck.
    const glm::vec3 neck = player->neck->transform().position();
    // The offset's x runs along the horizontal look direction and its z is the height. The pitch
    // of 30 tilts the camera but does not move it, so neither value is rotated by it.
    EXPECT_NEAR(cam.position().x, neck.x + player->cameraOffset.x, 1e-3f);
    EXPECT_NEAR(cam.position().y, neck.y + player->cameraOffset.z, 1e-3f);
}

// The walking camera never ends up inside a wall: it comes in along the line from the head.
TEST_F(PlayerControllerTest, CameraPullsInFrontOfAWallBetweenItAndTheHead) {
    input->mouseX = 90; // facing +x: the camera sits toward -x, a little to the right (-z)
    input->mouseY = 0;
    frame();
    const glm::vec3 neck = player->neck->transform().position();
    // The unobstructed position is the reference for all the cases: the wall must shorten the way
    // to it, and removing the wall must restore it.
    const glm::vec3 free = player->cameraT->transform().position();
    // Pulled in to the head, the camera would look out through the inside of the figure.
    struct Case {
        const char* name;
        glm::vec3 wallCentre, wallSize;
        bool figureHidden;
    } cases[] = {
        {"wall 1.2 m behind the back", {-1.3f, 2, 0}, {0.2f, 4, 8}, false},
        {"wall just behind the back", {-0.5f, 2, 0}, {0.2f, 4, 8}, true},
        {"wall on the camera's side", {-2, 2, -0.9f}, {8, 4, 0.2f}, false},
    };
    // The visible figure is the player's first child; hiding it leaves the player object itself
    // active.
    eng::GameObject* figure = player->transform().getChild(0)->gameObject();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        eng::GameObject* wall = box(c.wallCentre, c.wallSize, "wall");
        frame();
        const glm::vec3 cam = player->cameraT->transform().position();
        EXPECT_LT(glm::distance(cam, neck), glm::distance(free, neck) - 0.5f) << "pulled in";
        // Slightly less than the camera's full radius, so resting against the wall is accepted but
        // cutting into it is not.
        for (eng::Collider* touched : eng::Physics::overlapSphere(cam, player->cameraRadius * 0.9f))
            EXPECT_NE(touched->gameObject(), wall) << "the view cuts into the wall";
        // Still on the line from the head to where it would be.
        const glm::vec3 along = glm::normalize(free - neck);
        // The cross product with a unit vector has the length of the distance from the line: a
        // camera 0.3 m to the side of it would give 0.3.
        EXPECT_NEAR(glm::length(glm::cross(cam - neck, along)), 0.0f, 1e-3f);
        EXPECT_EQ(figure->activeSelf(), !c.figureHidden)
            << "camera " << glm::distance(cam, neck) << " m from the neck";
        eng::destroy(wall);
        frame();
        // A single frame brings the camera all the way back, without easing; the next case relies
        // on that.
        EXPECT_NEAR(glm::distance(player->cameraT->transform().position(), free), 0.0f, 1e-3f)
            << "back out once the wall is gone";
        EXPECT_TRUE(figure->activeSelf());
    }
}

TEST_F(PlayerControllerTest, LookAtDealershipPauseFreezesFigureAndCamera) {
    auto* view = eng::GameObject::create("DealershipView");
    view->transform().setPosition({30, 12, -20});
    player->AnimateLookingAtDealership(view);
    EXPECT_TRUE(PlayerController::LookAtDealershipHold()->Holding());
    const glm::vec3 at = feet();
    // The key stays down through the whole pause, so the walking seen at the end needs no new
    // press.
    frame([&] { Input::keyDown(Key::W); });
    input->mouseX = 120;
    frames(120);
    // Exact equality is meant: during the pause the figure may not drift at all, not even by a
    // rounding error.
    EXPECT_EQ(feet(), at);
    EXPECT_NEAR(player->transform().eulerAngles().y, 0, 1e-3f) << "does not turn";
    EXPECT_EQ(player->cameraT->transform().position(), glm::vec3(30, 12, -20));
    // With the 121 frames already run this makes 306, just past the pause of five seconds (300
    // frames).
    frames(5 * 60 - 120 + 5);
    EXPECT_FALSE(PlayerController::LookAtDealershipHold()->Holding());
    frames(30);
    EXPECT_GT(glm::distance(feet(), at), 0.3f) << "walks again";
}

TEST_F(PlayerControllerTest, ExitSideSearchTakesTheFirstFreeSide) {
    // A car at (10, 0, 0) facing +z, its roof point 1.4 m up; walls put around it per case.
    const glm::vec3 root{10, 0, 0}, roof{10, 1.4f, 0}, right{1, 0, 0}, fwd{0, 0, 1}, up{0, 1, 0};
    // The place where the player got in, returned as the last resort when every direction is
    // blocked.
    const glm::vec3 entry{3, 0, 3};
    struct Case {
        const char* name;
        bool left, rightSide, front, back, roofTop;
        glm::vec3 expected;
    } cases[] = {
        {"open", false, false, false, false, false, root - 2.0f * right},
        {"wall on the left", true, false, false, false, false, root + 2.0f * right},
        {"both sides", true, true, false, false, false, root + 2.0f * fwd},
        {"only the back open", true, true, true, false, false, root - 2.0f * fwd},
        {"only up", true, true, true, true, false, root + 2.0f * up},
        {"boxed in", true, true, true, true, true, entry},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<eng::GameObject*> walls;
        // Each wall is centred 1.5 m from the roof point and 0.4 m thick, so its near face is 1.3
        // m away, within the 2 m that are tested. It crosses only its own direction and leaves the
        // others open.
        if (c.left) walls.push_back(box(roof - 1.5f * right, {0.4f, 4, 6}));
        if (c.rightSide) walls.push_back(box(roof + 1.5f * right, {0.4f, 4, 6}));
        if (c.front) walls.push_back(box(roof + 1.5f * fwd, {6, 4, 0.4f}));
        if (c.back) walls.push_back(box(roof - 1.5f * fwd, {6, 4, 0.4f}));
        if (c.roofTop) walls.push_back(box(roof + 1.5f * up, {6, 0.4f, 6}));
        frame(); // the walls enter the physics world
        // The sides are tried in the order left, right, front, back, up. Rays start at the roof,
        // but the result is measured from the root: the way up gives (10, 2, 0), not a height of
        // 3.4.
        const glm::vec3 p = PlayerController::FindExitPosition(roof, right, fwd, up, root, entry);
        EXPECT_NEAR(p.x, c.expected.x, 1e-4f);
        EXPECT_NEAR(p.y, c.expected.y, 1e-4f);
        EXPECT_NEAR(p.z, c.expected.z, 1e-4f);
        for (auto* w : walls)
            eng::destroy(w);
        // Lets the walls leave the physics world, or they would still block the next case.
        frame();
    }
}

// Adds a personal car; the floor and the settled player come from the base fixture.
class PlayerCarTest : public PlayerControllerTest {
  protected:
    /// A personal car at `pos` facing +z, handed to the player as the shop does.
    VehicleControl* car(glm::vec3 pos) {
        eng::GameObject* go =
            eng::instantiate(DrivableCarPrefab(TestHatchback()), pos, glm::quat(1, 0, 0, 0));
        // The handover also gives the car camera its script, target and first view point, which
        // the first test below checks.
        player->UpdatePersonalCar(go);
        frames(30); // settle on its wheels
        return go->getComponent<VehicleControl>();
    }
    // Two frames, down then up, so that each call counts as one new press. The same key gets in
    // and out, and a key left down would not register again.
    void pressE() {
        frame([] { Input::keyDown(Key::E); });
        frame([] { Input::keyUp(Key::E); });
    }
};

TEST_F(PlayerCarTest, EnterButtonOnlyNearTheCarAndNeverWhileDrivingOrAfterItIsGone) {
    // Three metres beyond the entering distance, so the car is clearly out of range at first.
    VehicleControl* vc = car({player->minDistanceForEnteringInCar + 3.0f, 0.1f, 0});
    EXPECT_FALSE(player->CarIsInRange());
    EXPECT_FALSE(input->enterInCarButton->gameObject()->activeSelf());
    EXPECT_EQ(player->personalCarCameraHandler->carScript.get(), vc);
    EXPECT_EQ(player->personalCarCameraHandler->carTarget.get(), vc->gameObject());
    // Checked before front() is used, which is undefined on an empty vector.
    ASSERT_FALSE(vc->carSetting.cameraSwitchView.empty());
    EXPECT_EQ(player->personalCarCameraHandler->cameraViewPoint.get(),
              vc->carSetting.cameraSwitchView.front().get());
    pressE();
    EXPECT_FALSE(player->IsDriving()) << "E does nothing away from the car";

    // 2.2 m to the car's left; the frames that follow let the range check and the button catch up.
    player->transform().setPosition(vc->transform().position() - glm::vec3(2.2f, 0, 0));
    frames(2);
    EXPECT_TRUE(player->CarIsInRange());
    EXPECT_TRUE(input->enterInCarButton->gameObject()->activeSelf());
    pressE();
    ASSERT_TRUE(player->IsDriving());
    frame();
    EXPECT_FALSE(input->enterInCarButton->gameObject()->activeSelf());
    EXPECT_FALSE(player->transform().getChild(0)->gameObject()->activeSelf()) << "the figure is hidden";
    // While driving, the character controller is off, so the hidden figure neither walks nor
    // collides.
    EXPECT_FALSE(player->controller->enabled());
    EXPECT_TRUE(vc->activeControl);

    pressE();
    EXPECT_FALSE(player->IsDriving());
    // With the car gone, range and button must reset, although the player is still standing where
    // it was.
    player->DestroyPersonalCar();
    frames(2);
    EXPECT_FALSE(player->CarIsInRange());
    EXPECT_FALSE(input->enterInCarButton->gameObject()->activeSelf());
}

TEST_F(PlayerCarTest, DrivingHandsTheControlsToTheCarAndLeavingWithAWallOnTheLeftExitsRight) {
    VehicleControl* vc = car({0, 0.1f, 10});
    // A wall along the car's left side, close enough to block the 2 m ray from the roof.
    box(vc->transform().position() + glm::vec3(-1.6f, 1, 0), {0.3f, 3, 8}, "wall");
    // Gets in from behind the car, because the left side is taken by the wall.
    player->transform().setPosition(vc->transform().position() + glm::vec3(0, 0, -2.8f));
    frames(2);
    pressE();
    ASSERT_TRUE(player->IsDriving());
    // Read after getting in, as the reference for the check that steering does not move the
    // figure.
    const glm::vec3 entry = player->transform().position();

    frame([] { Input::keyDown(Key::Right); });
    frames(3);
    EXPECT_GT(vc->steer, 0.0f) << "the right key steers the car";
    // The key is released before leaving, so that it does not make the figure walk and spoil the
    // exit position.
    frame([] { Input::keyUp(Key::Right); });
    frames(10);
    EXPECT_FLOAT_EQ(player->transform().position().x, entry.x) << "the figure stays where it got in";

    pressE();
    ASSERT_FALSE(player->IsDriving());
    EXPECT_FALSE(vc->activeControl);
    const eng::Transform& root = vc->transform();
    // The distance is taken from the car's origin, but the direction from the roof point's right
    // axis.
    const glm::vec3 expected = root.position() + 2.0f * vc->carSetting.roofPoint->transform().right();
    const glm::vec3 at = player->transform().position();
    EXPECT_NEAR(at.x, expected.x, 0.02f) << "2 m to the right of the car's origin";
    EXPECT_NEAR(at.z, expected.z, 0.02f);
    // Looser than the 0.02 for x and z, because the player is placed at the height of the car's
    // origin and then drops to the ground.
    EXPECT_NEAR(at.y, expected.y, 0.3f) << "then it stands on the ground there";
    EXPECT_TRUE(player->controller->enabled());
    EXPECT_TRUE(player->transform().getChild(0)->gameObject()->activeSelf());
    // Leaving swaps the controls back: the walking joystick returns and the car's panel goes.
    EXPECT_TRUE(input->joystick->gameObject()->activeInHierarchy());
    EXPECT_FALSE(input->carUIContainer->activeSelf());
}

} // namespace

namespace {

using eng::GamepadAxis;
using eng::GamepadButton;

// The pad as the platform reports it: sticks and triggers held, buttons pressed for one frame.
class GamepadPlayerTest : public PlayerCarTest {
  protected:
    // The pad is connected only after the base setup, so the player settles without it.
    void SetUp() override {
        PlayerCarTest::SetUp();
        Input::setGamepadConnected(true);
    }
    // The input state is static and outlives the fixture; a pad left connected would reach into
    // the tests that follow.
    void TearDown() override {
        Input::setGamepadConnected(false);
        PlayerCarTest::TearDown();
    }
    // The release frame is needed so that pressing the same button again counts as a new press.
    void press(GamepadButton b) {
        frame([b] { Input::gamepadButton(b, true); });
        frame([b] { Input::gamepadButton(b, false); });
    }
};

TEST_F(GamepadPlayerTest, LeftStickWalksRightStickLooksAJumpsStickClickRuns) {
    input->mouseX = 0;
    input->mouseY = 0;
    Input::gamepadAxisValue(GamepadAxis::LeftY, 1);
    frames(10);
    const glm::vec3 a = feet();
    frames(60);
    // An axis keeps its value until it is set again, so the stick is held for the full second and
    // the distance equals the walking speed.
    EXPECT_NEAR(glm::distance(feet(), a), player->walkSpeed, player->walkSpeed * 0.03f)
        << "walks forward (+z)";
    EXPECT_GT(feet().z, a.z);

    press(GamepadButton::LeftStick);
    EXPECT_TRUE(input->IsSprinting());
    press(GamepadButton::A);
    EXPECT_GT(player->characterGravity.y, 0.0f) << "A jumps while walking";
    Input::gamepadAxisValue(GamepadAxis::LeftY, 0);
    // A second and a half, longer than a jump lasts, so the player is back on the ground before
    // the looking part.
    frames(90);

    Input::gamepadAxisValue(GamepadAxis::RightX, 1);
    frames(60);
    // Starting from 0, a fully tilted stick adds gamepadLookSpeed degrees in one second.
    EXPECT_NEAR(input->mouseX, input->gamepadLookSpeed, 2.0f) << "a second at full tilt";
    Input::gamepadAxisValue(GamepadAxis::RightX, 0);
    Input::gamepadAxisValue(GamepadAxis::RightY, 1);
    frames(60);
    // Looking up makes mouseY smaller, and it stops at -10 however long the stick is held.
    EXPECT_FLOAT_EQ(input->mouseY, -10.0f) << "up looks up, as far as the limit";
    Input::gamepadAxisValue(GamepadAxis::RightY, 0);
}

TEST_F(GamepadPlayerTest, AGetsInTriggersAreThePedalsTheStickSteersBGetsOut) {
    VehicleControl* vc = car({0, 0.1f, 6});
    player->transform().setPosition(vc->transform().position() + glm::vec3(-2.2f, 0, 0));
    frames(2);
    ASSERT_TRUE(player->CarIsInRange());
    // The same button jumps elsewhere; being in range of the car is what changes its meaning, so
    // the range is asserted first.
    press(GamepadButton::A);
    ASSERT_TRUE(player->IsDriving()) << "A near the car gets in, rather than jumping";

    Input::gamepadAxisValue(GamepadAxis::RightTrigger, 0.6f);
    Input::gamepadAxisValue(GamepadAxis::LeftX, -0.5f);
    frames(2);
    // Partial travel arrives unchanged: 0.6 on the trigger is 0.6 of throttle, unlike a key, which
    // is either on or off.
    EXPECT_FLOAT_EQ(input->move.y, 0.6f);
    EXPECT_FLOAT_EQ(input->move.x, -0.5f) << "steers by degrees";
    // The right trigger is let go first, so the -1 below comes from the left one alone.
    Input::gamepadAxisValue(GamepadAxis::RightTrigger, 0);
    Input::gamepadAxisValue(GamepadAxis::LeftTrigger, 1);
    frame([] { Input::gamepadButton(GamepadButton::X, true); });
    EXPECT_FLOAT_EQ(input->move.y, -1.0f) << "the left trigger brakes and reverses";
    EXPECT_TRUE(input->handBrake);
    // All the controls are released before getting out, so nothing stays held when the player is
    // back on foot.
    frame([] { Input::gamepadButton(GamepadButton::X, false); });
    Input::gamepadAxisValue(GamepadAxis::LeftTrigger, 0);
    Input::gamepadAxisValue(GamepadAxis::LeftX, 0);

    press(GamepadButton::B);
    EXPECT_FALSE(player->IsDriving());
}

} // namespace
