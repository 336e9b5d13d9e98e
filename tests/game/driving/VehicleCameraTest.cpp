/*
 * Checks the chase camera's field of view, its turning and how it keeps clear of walls, then a
 * separate follow camera that closes in on a target. The chase tests share a rig whose driver
 * component calls UpdateCamera on each update, so stepping the world is enough to move the camera.
 * Direct calls check the speed curve and the line of sight apart from that motion.
 */
#include "DrivingFixture.h"

#include "engine/math/Mathf.h"
#include "engine/math/Rotation.h"
#include "engine/render/Camera.h"
#include "game/driving/CameraHandler.h"
#include "game/driving/VehicleCamera.h"

using namespace eng;

namespace {

// Calls the chase camera once per frame, as the player does while driving.
struct CameraDriver : Component {
    // Used without a null check, so it must be set before the first step; makeRig does this as it
    // adds the component.
    VehicleCamera* cam = nullptr;
    void update() override { cam->UpdateCamera(); }
};

struct Rig {
    GameObject* car;
    Camera* camera;
    VehicleCamera* chase;
};

// Headings are in degrees about the vertical axis. They are separate so that a test can start the
// camera turned away from the car.
Rig makeRig(float carHeading, float cameraHeading) {
    Rig r;
    r.car = GameObject::create("car");
    r.car->transform().setEulerAngles({0, carHeading, 0});
    auto* camObj = GameObject::create("Main Camera");
    camObj->setTag("MainCamera");
    r.camera = camObj->addComponent<Camera>();
    camObj->transform().setEulerAngles({20, cameraHeading, 0});
    auto* player = GameObject::create("player");
    r.chase = player->addComponent<VehicleCamera>();
    r.chase->carTarget = r.car;
    player->addComponent<CameraDriver>()->cam = r.chase;
    return r;
}

} // namespace

TEST_F(DrivingTest, FieldOfViewWidensWithSpeed) {
    // The view widens in a straight line from 60 at rest to 90 at 300, so 150 gives 75. Outside
    // that range it holds the nearer end.
    const struct { float speed, fov; } cases[] = {{0, 60}, {150, 75}, {300, 90}, {450, 90}, {-20, 60}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.speed);
        EXPECT_FLOAT_EQ(VehicleCamera::FieldOfViewForSpeed(c.speed), c.fov);
    }
    // Through the camera itself, reading the car's speed.
    Rig r = makeRig(0, 0);
    auto* vc = r.car->addComponent<VehicleControl>();
    r.chase->carScript = vc;
    steps(1);
    vc->speed = 150;
    steps(1);
    EXPECT_FLOAT_EQ(r.camera->fieldOfView, 75);
}

TEST_F(DrivingTest, CameraTurnsTheShortWayThroughNorth) {
    Rig r = makeRig(10, 350);
    steps(1);
    float heading = 350, turned = 0;
    for (int i = 0; i < 180; ++i) {
        steps(1);
        const float now = r.camera->transform().eulerAngles().y;
        // Measured as a signed shortest angle, so a step from 359 to 1 counts as +2, not -358. The
        // steps then add up to 20, where the long way would give -340.
        const float d = math::deltaAngle(heading, now);
        EXPECT_GE(d, -1e-3f) << "never turns the long way";
        turned += d;
        heading = now;
    }
    EXPECT_NEAR(turned, 20, 0.2f);
    EXPECT_NEAR(math::deltaAngle(heading, 10), 0, 0.2f);
}

TEST_F(DrivingTest, LineOfSightPullsTheCameraInFrontOfAWall) {
    Rig r = makeRig(0, 0);
    steps(1);
    const glm::vec3 look = r.car->transform().position() + glm::vec3(0, r.chase->height, 0);
    EXPECT_FLOAT_EQ(r.chase->AdjustLineOfSight(look, {0, 0, -1}), 5) << "free view: full distance";
    box({0, 1, -2.5f}, {20, 10, 1}); // its face 2 m behind the look point
    EXPECT_NEAR(r.chase->AdjustLineOfSight(look, {0, 0, -1}), 2, 1e-3f);
    steps(1);
    const glm::vec3 cam = r.camera->transform().position();
    EXPECT_GT(cam.z, -2.01f) << "the camera stays on the near side of the wall";
    // Well under the free distance of 5, so the shortened distance really was used to place the
    // camera.
    EXPECT_LT(glm::length(cam - look), 2.5f);
}

TEST_F(DrivingTest, CameraHandlerClosesInAtBoundedSpeedAndLooksAtTarget) {
    auto* target = GameObject::create("target");
    target->transform().setPosition({0, 0, 100});
    auto* camObj = GameObject::create("follow");
    auto* h = camObj->addComponent<CameraHandler>();
    h->target = target;
    h->offset = {0, 5, -10};
    Runtime::get().step(0.1); // start, then one update of 0.1 s: 10 m at most
    const glm::vec3 goal{0, 5, 90};
    EXPECT_NEAR(glm::length(camObj->transform().position()), 10, 1e-3f);
    // The goal is about 90.1 m from the origin, so at 10 m a step the trip takes at least ten
    // steps; twenty more leave room to spare.
    for (int i = 0; i < 20; ++i)
        Runtime::get().step(0.1);
    EXPECT_NEAR(glm::length(camObj->transform().position() - goal), 0, 1e-3f);
    const glm::vec3 toTarget = glm::normalize(target->transform().position() - goal);
    EXPECT_NEAR(glm::dot(camObj->transform().forward(), toTarget), 1, 1e-4f);
}
