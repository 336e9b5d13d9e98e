/*
 * Checks the tyre-mark strips in two ways: by adding points by hand to a small ring, and by
 * letting a driven car slide. In the first test each index returned by AddSkidMark goes back in as
 * the previous point, which joins the points into one strip, and the mesh is rebuilt after each
 * point so that its quads can be counted. The second test touches only the car and reads the
 * counters.
 */
#include "DrivingFixture.h"

#include "engine/scene/Time.h"
#include "game/driving/Skidmarks.h"

using namespace eng;

namespace {

// The pointer is borrowed and dies with the car, so don't use it once the car is destroyed.
Skidmarks* marksOf(VehicleControl* car) {
    return car->carParticles.skidmarks.get();
}

} // namespace

TEST_F(DrivingTest, StripsStartFlatThenAddAQuadPerPointAndWrapTheRing) {
    auto* go = GameObject::create("marks");
    go->transform().setPosition({3, 0, 3});
    auto* marks = go->addComponent<Skidmarks>();
    // Set before awake, which sizes the ring from it. Eight is small enough for the twelve points
    // below to wrap.
    marks->maxMarks = 8;
    marks->awake(); // the ring follows the capacity
    steps(1);
    EXPECT_TRUE(marks->skidmarks.empty()) << "no room is taken before the first mark";
    EXPECT_EQ(go->transform().position(), glm::vec3(0.0f)) << "marks are world positions";
    std::int32_t last = -1;
    const glm::vec3 up(0, 1, 0);
    std::vector<int> quads;
    for (int i = 0; i < 12; ++i) {
        last = marks->AddSkidMark({0, 0, 0.5f * static_cast<float>(i)}, up, 0.8f, last);
        // The returned index keeps counting past the ring's size: the last four points give 8 to
        // 11.
        ASSERT_EQ(last, i);
        marks->RebuildMesh();
        quads.push_back(marks->quadCount());
        if (i == 1) {
            const auto& first = *marks->mesh();
            EXPECT_EQ(first.positions[0], first.positions[2]) << "the first piece has no area";
            EXPECT_EQ(first.positions[1], first.positions[3]);
        }
    }
    // One point: nothing; two: a quad of no area; then one visible quad per point.
    EXPECT_EQ(quads[0], 0);
    EXPECT_EQ(quads[1], 1);
    const auto& m = *marks->mesh();
    EXPECT_EQ(quads[5], 5);
    EXPECT_EQ(quads[7], 7);
    // Wrapped: 12 points in a ring of 8 keep points 4..11, so the quads of points 5..11.
    EXPECT_EQ(quads[11], 7);
    EXPECT_EQ(marks->skidmarks.size(), 8u) << "the ring never grows past its capacity";
    EXPECT_LE(marks->skidmarks.capacity(), 8u);
    EXPECT_EQ(marks->AddSkidMark({0, 0, 0}, up, -0.1f, last), -1) << "negative intensity adds nothing";
    EXPECT_FLOAT_EQ(m.positions[4].y, 0.02f) << "lifted off the ground";
    EXPECT_NEAR(glm::distance(m.positions[4], m.positions[5]), marks->markWidth, 1e-5);
}

TEST_F(DrivingTest, SkidStripGrowsWhileSlidingAndNotWhileRollingThenFades) {
    ground();
    VehicleControl* car = spawn(hatch(), {0, 0.3f, -400});
    steps(20);
    Skidmarks* marks = marksOf(car);
    ASSERT_NE(marks, nullptr);
    car->EnterInCar();
    for (int i = 0; i < 150; ++i) {
        car->SetAccelleration(1);
        steps(1);
    }
    EXPECT_EQ(marks->numMarks, 0) << "rolling leaves no marks";

    // Thrown sideways: every wheel slides.
    car->SetAccelleration(0);
    // Added to the velocity, not put in its place, so the car keeps its forward roll while it
    // slides.
    car->body()->setVelocity(car->body()->velocity() + glm::vec3(8, 0, 0));
    steps(3);
    const int early = marks->quadCount();
    steps(5);
    // Eight steps have run since the count was 0, so more than eight marks means some step added
    // several.
    EXPECT_GT(marks->numMarks, 8);
    EXPECT_GT(marks->quadCount(), early);
    // Once the slide stops, the strips stop growing, and fade away in time.
    steps(200);
    const int settled = marks->numMarks;
    steps(100);
    EXPECT_EQ(marks->numMarks, settled);
    // Some quads must still be there, or the zero after the long wait would prove nothing about
    // fading.
    EXPECT_GT(marks->quadCount(), 0);
    for (int i = 0; i < 35 * 50; ++i)
        steps(1);
    EXPECT_EQ(marks->quadCount(), 0) << "faded out after " << marks->fadeTime << " s";

    destroy(car->gameObject());
    steps(2);
    EXPECT_EQ(Runtime::get().findObjectOfType<Skidmarks>(), nullptr) << "the marks go with the car";
}
