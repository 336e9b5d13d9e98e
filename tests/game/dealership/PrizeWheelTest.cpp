/*
 * Checks the prize wheel from the odds to the picture: how income reshapes the weights, how a draw
 * maps to a piece, where the circle stops and how the pieces are coloured and labelled. A wheel is
 * given its circle and pieces first, and one frame is then run so that it can build its children.
 * Spin chooses the piece at once, later frames turn the circle, and the end event reports the
 * winner. The generator is seeded in the fixture, which makes its draws repeatable.
 */
#include "engine/math/Mathf.h"
#include "engine/math/Random.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Runtime.h"
#include "engine/scene/Transform.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "game/core/CarScripObj.h"
#include "game/core/DataHandler.h"
#include "game/dealership/PickerWheel.h"
#include "game/dealership/SpecialDropHandler.h"

#include <gtest/gtest.h>

namespace {

// Four pieces with chances 40, 30, 20 and 10, showing cars with indices 100 to 103.
class Wheel : public ::testing::Test {
  protected:
    void SetUp() override {
        eng::Runtime::reset();
        eng::Random::seed(7);
        DataHandler::ForgetRecord();
        DataHandler::data = std::make_unique<GameData>();
        for (int i = 0; i < 4; ++i)
            cars[i].carIndex = 100 + i;
        auto* go = eng::GameObject::create("Wheel");
        wheel = go->addComponent<PickerWheel>();
        circle = eng::GameObject::create("Circle");
        circle->transform().setParent(&go->transform(), false);
        wheel->wheelCircle = eng::Ref<eng::GameObject>(circle);
        wheel->piecesParent = eng::Ref<eng::GameObject>(circle);
        const float chances[] = {40, 30, 20, 10};
        for (int i = 0; i < 4; ++i) {
            WheelPiece p;
            // The cars are fixture members, so these addresses stay valid until after TearDown has
            // reset the runtime.
            p.Car = &cars[i];
            p.Chance = chances[i];
            wheel->wheelPieces.push_back(p);
        }
        // Must come after the pieces are added, since the wheel builds their objects during this
        // frame.
        step(1);
    }
    void TearDown() override {
        eng::Runtime::reset();
        DataHandler::ForgetRecord();
    }
    void step(int frames) { eng::Runtime::get().run(frames, 1.0 / 60.0); }
    // Where the winning piece stands from the top, clockwise, in degrees.
    float pieceOffsetFromTop(int index) const {
        const float z = circle->transform().localEulerAngles().z;
        // Zero means the piece's middle is at the top. With 90-degree pieces, a circle at 200
        // degrees puts piece 2 at 200 - 180 = 20. deltaAngle takes the short way round, so 350
        // degrees for piece 0 gives -10 rather than 350.
        return eng::math::deltaAngle(0.0f, z - wheel->PieceAngle() * static_cast<float>(index));
    }

    CarScripObj cars[4];
    PickerWheel* wheel = nullptr;
    eng::GameObject* circle = nullptr;
};

} // namespace

TEST(WheelWeights, RichDealershipsShiftTheOddsToTheLaterPieces) {
    const std::vector<float> start{40, 30, 20, 10};
    const auto rich = SpecialDropHandler::WeightsForIncome(start, 3000000.0f);
    // At three million the first two weights are divided by 3 (40 to 13.33, 30 to 10) and the last
    // two grow by 1.3 (20 to 26, 10 to 13). The new total is 62.33, so nothing may assume that
    // weights add up to 100.
    EXPECT_NEAR(rich[0], 13.33f, 0.01f);
    EXPECT_NEAR(rich[1], 10.0f, 1e-4f);
    EXPECT_NEAR(rich[2], 26.0f, 1e-4f);
    EXPECT_NEAR(rich[3], 13.0f, 1e-4f);
    EXPECT_EQ(SpecialDropHandler::WeightsForIncome(start, 800000.0f), start);
    EXPECT_EQ(SpecialDropHandler::WeightsForIncome(start, 1000000.0f), start)
        << "a factor of exactly 1 changes nothing";
}

TEST_F(Wheel, DrawFollowsTheRunningWeightsAndZeroChancePiecesAreNeverWon) {
    wheel->CalculateWeightsAndIndices();
    // The running weights are 40, 70, 90 and 100. A draw is scaled by the total, and a value
    // exactly on a boundary belongs to the earlier piece: 0.40 gives 40 and piece 0, 0.41 gives 41
    // and piece 1.
    EXPECT_EQ(wheel->wheelPieces[3].weight, 100.0);
    EXPECT_EQ(wheel->PickIndex(0.0), 0);
    EXPECT_EQ(wheel->PickIndex(0.40), 0);
    EXPECT_EQ(wheel->PickIndex(0.41), 1);
    EXPECT_EQ(wheel->PickIndex(0.95), 3);

    // The weights are not recalculated here, so winning piece 0 every time also shows that Spin
    // works from the current chances.
    wheel->wheelPieces[1].Chance = 0;
    wheel->wheelPieces[2].Chance = 0;
    wheel->wheelPieces[3].Chance = 0;
    for (int i = 0; i < 20; ++i) {
        int won = -1;
        wheel->spinDuration = 1;
        wheel->onSpinEndEvent = [&](WheelPiece& p) { won = p.Index; };
        wheel->Spin();
        // A one-second spin takes 60 frames; the ten spare ones let it end while the callback's
        // reference to this iteration's won is still valid.
        step(70);
        EXPECT_EQ(won, 0);
    }
}

TEST_F(Wheel, ASpinEndsOnTheChosenPieceAndASecondSpinTurnsOntoTheSamePiece) {
    int won = -1, ends = 0;
    wheel->spinDuration = 8;
    wheel->onSpinEndEvent = [&](WheelPiece& p) {
        won = p.Index;
        ++ends;
    };
    wheel->Spin();
    // The winner is fixed as soon as Spin returns, long before the circle stops. ChosenIndex is -1
    // when no spin is running.
    const int chosen = wheel->ChosenIndex();
    ASSERT_GE(chosen, 0);
    step(60 * 2);
    EXPECT_TRUE(wheel->isSpinning);
    wheel->spinDuration = 1; // the skip: same piece, within a second
    wheel->Spin();
    EXPECT_EQ(wheel->ChosenIndex(), chosen);
    step(61);
    // The second Spin takes over the running one, so the end event must fire once, not twice.
    EXPECT_EQ(ends, 1);
    EXPECT_EQ(won, chosen);
    EXPECT_FALSE(wheel->isSpinning);
    EXPECT_EQ(wheel->ChosenIndex(), -1);
    // The pointer (the top) stands inside the won piece, away from its lines.
    EXPECT_LE(std::abs(pieceOffsetFromTop(won)), wheel->PieceAngle() * 0.5f * 0.75f + 0.01f);
}

TEST_F(Wheel, WonCarIsHighlightedOnEveryPieceShowingIt) {
    // The car is swapped after the pieces were built, so two slices now match index 100.
    wheel->wheelPieces[2].Car = &cars[0];
    wheel->HighlightWonCar(100);
    int white = 0;
    for (eng::Transform* piece : wheel->piecesParent->transform().children()) {
        auto* img = piece->getChild(0)->getChild(0)->gameObject()->getComponent<eng::ui::Image>();
        if (img && img->color() == glm::vec4(1, 1, 1, 1)) ++white;
    }
    EXPECT_EQ(white, 2) << "pieces 0 and 2 show the won car";
    wheel->ResetColors();
    for (eng::Transform* piece : wheel->piecesParent->transform().children())
        EXPECT_EQ(piece->getChild(0)->getChild(0)->gameObject()->getComponent<eng::ui::Image>()->color(),
                  glm::vec4(0, 0, 0, 1));
}

// Eight pieces named like the game's longest models: each name stays inside its own slice.
TEST(WheelLabels, LongNamesStayInsideTheirSlice) {
    eng::Runtime::reset();
    auto* go = eng::GameObject::create("Wheel");
    auto* wheel = go->addComponent<PickerWheel>();
    auto* circle = eng::GameObject::create("Circle");
    circle->transform().setParent(&go->transform(), false);
    wheel->wheelCircle = eng::Ref<eng::GameObject>(circle);
    wheel->piecesParent = eng::Ref<eng::GameObject>(circle);
    // Size and labels are set before the first frame because the label layout is made then.
    wheel->wheelSize = 640;
    for (const char* name : {"Lucciola", "Passerotto", "Ruscello", "Faggio", "Mulattiera", "Aquilone",
                             "Leone d'Oro", "Fulmine Rosso"}) {
        WheelPiece p;
        p.Label = name;
        p.Chance = 1;
        wheel->wheelPieces.push_back(p);
    }
    eng::Runtime::get().run(1, 1.0 / 60.0);
    ASSERT_EQ(circle->transform().childCount(), 8);
    const float half = glm::radians(wheel->PieceAngle() * 0.5f);
    for (int i = 0; i < 8; ++i) {
        SCOPED_TRACE(wheel->wheelPieces[static_cast<size_t>(i)].Label);
        eng::GameObject* label = circle->transform().getChild(i)->find("Label")->gameObject();
        auto* text = label->getComponent<eng::ui::Text>();
        // Without any quads the extents below would keep their huge starting values and the
        // measurement would mean nothing.
        ASSERT_FALSE(text->quads().empty());
        glm::vec2 lo(1e9f), hi(-1e9f);
        for (const auto& q : text->quads()) {
            lo = glm::min(lo, q.rect.min);
            hi = glm::max(hi, q.rect.max);
        }
        // The label is centred on the slice's middle line; its inner corners are the tightest.
        const float centre = label->getComponent<eng::ui::RectTransform>()->anchoredPosition().y;
        const float inner = centre - (hi.y - lo.y) * 0.5f;
        // The angle from the middle line to an inner corner must not exceed half a slice, 22.5
        // degrees here. A label 100 wide fits at an inner distance of 150 (18.4 degrees) but not
        // at 100 (26.6 degrees).
        EXPECT_LE(std::atan2((hi.x - lo.x) * 0.5f, inner), half) << (hi.x - lo.x) << " px wide at " << inner;
    }
    eng::Runtime::reset();
}
