#include "engine/scene/GameObject.h"
#include "engine/scene/Runtime.h"
#include "engine/scene/Time.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "game/startup/CameraFollow.h"
#include "game/startup/TargetsHandler.h"
#include "game/startup/TitlesUIHandler.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

class Intro : public ::testing::Test {
  protected:
    void SetUp() override { eng::Runtime::reset(); }
    void TearDown() override { eng::Runtime::reset(); }

    // Waypoints `gap` metres apart along +z, then the flying camera (no director: the
    // flight hands over as soon as the 3 seconds of preparation are over).
    CameraFollow* fly(int count, float gap, int speed) {
        auto* targets = eng::GameObject::create("Targets");
        for (int i = 0; i < count; ++i) {
            auto* wp = eng::GameObject::create("Waypoint");
            wp->transform().setParent(&targets->transform(), false);
            wp->transform().setPosition({0, 2, static_cast<float>(i) * gap});
        }
        targets->addComponent<TargetsHandler>();
        auto* follow = eng::GameObject::create("Main Camera")->addComponent<CameraFollow>();
        follow->cameraMoveSpeed = speed;
        follow->cameraReachDistance = 1;
        return follow;
    }
    void frames(int n) { eng::Runtime::get().run(n); }
};

} // namespace

TEST_F(Intro, TheFlightSlowsForTheLastTwoLegsAndEndsBeforeTheLastWaypoint) {
    CameraFollow* follow = fly(5, 10, 20);
    const eng::Ref<eng::GameObject> camera(follow->gameObject());
    struct Leg {
        int index, speed;
    };
    std::vector<Leg> legs;
    float endedAt = -1;
    float farthest = 0;
    for (int f = 0; f < 60 * 10 && endedAt < 0; ++f) {
        frames(1);
        if (legs.empty() || legs.back().index != follow->CurrentWaypointIndex())
            legs.push_back({follow->CurrentWaypointIndex(), follow->cameraMoveSpeed});
        farthest = std::max(farthest, camera->transform().position().z);
        if (follow->HasFinishedPath()) endedAt = eng::Time::timeSinceLevelLoad();
    }
    EXPECT_EQ(TargetsHandler::SINGLETON->transform().childCount(), 0); // read, then removed
    // The camera starts on waypoint 0, so the first frame already heads for waypoint 1.
    ASSERT_EQ(legs.size(), 3u);
    EXPECT_EQ(legs[0].index, 1);
    EXPECT_EQ(legs[0].speed, 20);
    EXPECT_EQ(legs[1].index, 2);
    EXPECT_EQ(legs[1].speed, 10); // reaching waypoint 1
    EXPECT_EQ(legs[2].index, 3);
    EXPECT_EQ(legs[2].speed, 5); // reaching waypoint 2
    ASSERT_GT(endedAt, 0);
    EXPECT_LE(farthest, 30.0f); // waypoint 4 is only looked at
    // Within 1 m of each: 9 m at 20, then 10 m at 10 and 10 m at 5.
    EXPECT_NEAR(endedAt, 0.45f + 1.0f + 2.0f, 0.05f);

    // The hand-over waits 3 seconds from the end of the path, then the flight is gone.
    while (camera->activeSelf() && eng::Time::timeSinceLevelLoad() < endedAt + 5)
        frames(1);
    EXPECT_NEAR(eng::Time::timeSinceLevelLoad(), endedAt + 3.0f, 0.05f);
    frames(1);
    EXPECT_EQ(camera->getComponent<CameraFollow>(), nullptr);
}

TEST_F(Intro, TwoWaypointsEndTheFlightOnTheFirstFrame) {
    CameraFollow* follow = fly(2, 10, 10);
    frames(1);
    EXPECT_TRUE(follow->HasFinishedPath());
    EXPECT_EQ(follow->CurrentWaypointIndex(), 0);
}

TEST_F(Intro, TheCameraTurnsOnlyAboutTheVerticalAxisAtItsTurningSpeed) {
    auto* targets = eng::GameObject::create("Targets");
    for (glm::vec3 p : {glm::vec3(0, 0, 0), glm::vec3(0, 0, 0.5f), glm::vec3(50, 20, 0)}) {
        auto* wp = eng::GameObject::create("Waypoint");
        wp->transform().setParent(&targets->transform(), false);
        wp->transform().setPosition(p);
    }
    targets->addComponent<TargetsHandler>();
    auto* follow = eng::GameObject::create("Main Camera")->addComponent<CameraFollow>();
    follow->cameraRotationSpeed = 30;
    follow->cameraMoveSpeed = 0;
    frames(60); // one second: 30 of the 90 degrees toward +x, no pitch toward the higher point
    const glm::vec3 euler = follow->transform().eulerAngles();
    EXPECT_NEAR(euler.y, 30.0f, 1.0f);
    EXPECT_NEAR(euler.x, 0.0f, 1e-3f);
    EXPECT_NEAR(euler.z, 0.0f, 1e-3f);
}

TEST_F(Intro, TitlesStayTheirReadingTimeAndEndByClearingTheirCanvas) {
    auto* canvas = eng::GameObject::create("TitlesCanvas");
    auto* rect = eng::GameObject::create("Title")->addComponent<eng::ui::RectTransform>();
    rect->transform().setParent(&canvas->transform(), false);
    auto* text = rect->gameObject()->addComponent<eng::ui::Text>();
    auto* titles = canvas->addComponent<TitlesUIHandler>();
    titles->textRectTransform = rect;
    titles->text = text;
    titles->minX = -100;
    titles->maxX = 100;
    titles->minY = 20;
    titles->maxY = 40;
    const eng::Ref<eng::GameObject> canvasRef(canvas);

    CameraFollow* follow = fly(3, 1000, 0);
    // 12 characters stay 2 s; an empty title and one of 4 characters give way at once.
    follow->titles = {"Dodici segni", "", "Fine", "Ultimo titolo"};
    frames(1);
    EXPECT_EQ(text->text(), "Dodici segni");
    const glm::vec2 at = rect->anchoredPosition();
    EXPECT_TRUE(at.x >= -100 && at.x <= 100 && at.y >= 20 && at.y <= 40);
    frames(60 * 2 - 5);
    EXPECT_EQ(text->text(), "Dodici segni");
    frames(10);
    EXPECT_EQ(text->text(), "Ultimo titolo");
    frames(60 * 2 - 10);
    EXPECT_TRUE(canvasRef);
    frames(20);
    EXPECT_FALSE(canvasRef); // the last title's 2 s are over: the title canvas is gone
}

TEST_F(Intro, TitlesStillDueEndWithTheFlight) {
    auto* canvas = eng::GameObject::create("TitlesCanvas");
    auto* text = canvas->addComponent<eng::ui::Text>();
    canvas->addComponent<TitlesUIHandler>()->text = text;
    const eng::Ref<eng::GameObject> canvasRef(canvas);
    CameraFollow* follow = fly(2, 10, 10);
    follow->titles = {"Un titolo che resta a lungo sullo schermo"};
    frames(60 * 2);
    EXPECT_EQ(text->text(), "Un titolo che resta a lungo sullo schermo");
    frames(60 * 2); // the flight hands over at 3 s, long before the title's 8 s
    EXPECT_FALSE(canvasRef);
}
