/*
 * Puts cars on display stands directly through a stand's handler, or by opening the used-car shop,
 * then inspects the resulting scene: the model on the turntable, its layer and paint, the stored
 * record and the cameras that film it. Opening the shop fills one stand per offer, and closing it
 * must leave none filming. Time moves only through frames(), so the rotation checks depend on the
 * number of frames run.
 */
#include "tests/game/ui/ComputerFixture.h"

#include "engine/render/MeshRenderer.h"

namespace {

class Stands : public ComputerTest {};

// Recurses through the descendants but does not check t itself, so a model's root may sit on
// another layer. The object's name is printed to identify the failing part.
void ExpectLayerBelow(eng::Transform& t, int layer) {
    for (eng::Transform* c : t.children()) {
        EXPECT_EQ(c->gameObject()->layer(), layer) << c->gameObject()->name();
        ExpectLayerBelow(*c, layer);
    }
}

} // namespace

TEST_F(Stands, NewRecordReplacesTheModelFacesItAndPaintsTheBody) {
    ExposerHandler* stand = stands->exposersHandlers[0].get();
    stand->ChangeCarOnExposure(Offer(1, 100, 5000));
    frames(30); // the turntable turns meanwhile
    ASSERT_TRUE(stand->HasCarOnExposure());
    stand->ChangeCarOnExposure(Offer(2, 200, 9000));
    eng::Transform& turntable = stand->exposureTransform->transform();
    // One child means the first car has already left the turntable when the call returns, with no
    // frame in between.
    EXPECT_EQ(turntable.childCount(), 1);
    EXPECT_NEAR(turntable.eulerAngles().y, 180.0f, 1e-3f);
    eng::GameObject* car = stand->CurrentCarObject();
    EXPECT_EQ(car->transform().localPosition(), glm::vec3(0));
    EXPECT_EQ(car->layer(), 0); // the model's root keeps its layer; everything below goes on the shop layer
    ExpectLayerBelow(car->transform(), ExposerHandler::kShopCarsLayer);
    auto* body = car->transform()
                     .getChild(car->transform().childCount() - 1)
                     ->gameObject()
                     ->getComponent<eng::MeshRenderer>();
    ASSERT_NE(body, nullptr);
    // Byte colours are scaled to 0-1, so a red of 200 becomes about 0.784 and 30 about 0.118.
    EXPECT_NEAR(body->material()->color.r, 200 / 255.0f, 1e-6f);
    EXPECT_NEAR(body->material()->color.g, 30 / 255.0f, 1e-6f);
    EXPECT_EQ(stand->GetCarOnExposure(), Offer(2, 200, 9000));

    stand->gameObject()->setActive(true);
    // The yaw starts near 180 and ends near 190, so plain subtraction works without wrapping at
    // 360.
    const float before = turntable.eulerAngles().y;
    frames(60);
    EXPECT_NEAR(turntable.eulerAngles().y - before, 10.0f, 0.2f); // 10 degrees a second
}

TEST_F(Stands, PersonalCarHasNoRecord) {
    ExposerHandler* stand = stands->exposersHandlers[2].get();
    // A recorded car goes up first, so the all-zero record read below proves that showing a bare
    // model clears the old one.
    stand->ChangeCarOnExposure(Offer(1, 100, 5000));
    stand->ChangeCarOnExposure(ExposerHandler::BoxCarModel(Model(9, 1, 1, 2020)), 0.3f);
    EXPECT_TRUE(stand->HasCarOnExposure());
    EXPECT_EQ(stand->GetCarOnExposure(), CarGeneratedItem(0, 0, 0, 0, 0, CarColor{0, 0, 0, 0}));
    EXPECT_FLOAT_EQ(stand->CurrentCarObject()->transform().localPosition().y, 0.3f);
    stand->RemoveCarOnExposure();
    EXPECT_FALSE(stand->HasCarOnExposure());
}

TEST_F(Stands, UnknownModelLeavesTheStandEmpty) {
    ExposerHandler* stand = stands->exposersHandlers[0].get();
    stand->ChangeCarOnExposure(Offer(77, 100, 5000));
    EXPECT_FALSE(stand->HasCarOnExposure());
}

TEST_F(Stands, OnlyStandsInUseAreFilmed) {
    EXPECT_EQ(ShopExposersHandler::FindFirstEmptyExposer(), 0);
    // Counts only active cameras that draw into a texture; one drawing straight to the screen is
    // left out.
    auto filming = [] {
        int n = 0;
        for (eng::Camera* c : eng::RenderSystem::activeCameras())
            n += c->targetTexture ? 1 : 0;
        return n;
    };
    EXPECT_EQ(filming(), 0);
    // Models repeat in this list, yet each offer must get its own stand.
    data().usedCarsInShop = {Offer(1, 1000, 5000), Offer(2, 2000, 9000), Offer(1, 3000, 5000)};
    shop->ShowShop(ShopHandler::ShopType::Used);
    EXPECT_EQ(filming(), 3);
    EXPECT_EQ(ShopExposersHandler::FindFirstEmptyExposer(), 3);
    frames(1);
    // The stand's camera sees its own car and no neighbour's.
    for (int i = 0; i < 3; ++i) {
        auto* body = stands->exposersHandlers[static_cast<size_t>(i)]
                         ->CurrentCarObject()
                         ->transform()
                         .getChild(0)
                         ->gameObject();
        EXPECT_TRUE(body->getComponent<eng::MeshRenderer>()->isVisible()) << i;
        glm::vec3 mn, mx;
        body->getComponent<eng::MeshRenderer>()->worldBounds(mn, mx);
        // All eight stand cameras are tried against each of the three cars, including those of the
        // five empty stands; only the pair i == j may match.
        for (int j = 0; j < 8; ++j) {
            auto* cam = stands->exposersTransform[static_cast<size_t>(j)]
                            ->transform()
                            .find("Camera")
                            ->gameObject()
                            ->getComponent<eng::Camera>();
            EXPECT_EQ(eng::RenderSystem::cameraSees(*cam, ExposerHandler::kShopCarsLayer, mn, mx), i == j)
                << i << " by " << j;
        }
        EXPECT_FALSE(eng::RenderSystem::cameraSees(*camera, ExposerHandler::kShopCarsLayer, mn, mx));
    }
    shop->DisableAllExposers();
    EXPECT_EQ(filming(), 0);
}
