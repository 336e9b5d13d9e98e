/*
 * Plays a customer's visit by stepping the engine: the customer gets a stand, speaks if it is near
 * enough, waits out the reading time and then turns to the bus stop marker. The fixture builds the
 * smallest scene that allows this and fills the global game record directly. Positions are set by
 * hand just inside and just outside the distance limits, so the tests depend on the rules and not
 * on path finding.
 */
#include "engine/scene/GameObject.h"
#include "engine/scene/Prefab.h"
#include "engine/scene/Runtime.h"
#include "engine/ui/Text.h"
#include "game/core/DataHandler.h"
#include "game/customers/NpcHandler.h"
#include "game/dealership/CarDealerHandler.h"
#include "game/dealership/ExposerHandler.h"

#include <gtest/gtest.h>

namespace {

// One empty stand at the origin (its standing point 2 m in front of it) and a
// customer placed by hand; it has no navigation agent, so it stays where it is put.
// One line per category: 24 characters, picture 3.
class Customer : public ::testing::Test {
  protected:
    // The stand is complete and listed with the dealer before ActivateDealership runs, and the
    // customer gets its dialogs and marker before a first frame passes.
    void SetUp() override {
        eng::Runtime::reset();
        DataHandler::data = std::make_unique<GameData>();
        auto* dealer = eng::GameObject::create("Dealer")->addComponent<CarDealerHandler>();
        auto* stand = eng::GameObject::create("exposer");
        auto* table = eng::GameObject::create("Piattaforma", &stand->transform());
        // This child, not the stand's root, is what SetTarget(0) must aim at, so distances in the
        // tests are measured from (0, 0, 2).
        standPoint = eng::GameObject::create("stand", &stand->transform());
        standPoint->transform().setPosition({0, 0, 2});
        auto* exposer = stand->addComponent<ExposerHandler>();
        exposer->exposureTransform = table;
        dealer->carDealerExposers.push_back(exposer);
        dealer->ActivateDealership();
        marker = eng::GameObject::create("marker");
        marker->transform().setPosition({30, 0, 0});

        auto dialogs = std::make_shared<NpcDialogScripObj>();
        auto line = [](const char* text) {
            return std::vector<NpcDialogScripObj::DialogsStruct>{{{{text, nullptr}}}};
        };
        dialogs->emptyDealershipDialogs = line("Qui non c'è niente!!!!!!"); // 24 UTF-16 units, 25 bytes
        dialogs->boughtCarDialogs = line("Comprata");
        dialogs->tooManyKmsDialogs = line("Troppi km");
        dialogs->tooExpensiveDialogs = line("Cara");
        // With a single line and a single picture per category the pick cannot vary, which lets
        // the tests compare the whole spoken text.
        dialogs->emptyDealershipSprites = dialogs->boughtCarSprites = {3};
        dialogs->tooManyKmsSprites = dialogs->tooExpensiveSprites = {3};
        // The nesting of Panel and Text matters: the test reaches the text as the first child of
        // the root's first child.
        dialogs->dialogOnTheFlyPrefab = {
            "bubble", [] {
                auto* root = eng::GameObject::create("Fumetto");
                auto* panel = eng::GameObject::create("Panel", &root->transform());
                eng::GameObject::create("Text", &panel->transform())->addComponent<eng::ui::Text>();
                return root;
            }};
        auto* go = eng::GameObject::create("Cliente");
        npc = go->addComponent<NpcHandler>();
        npc->dialogContainer = dialogs;
        npc->busStopMarker = marker;
    }
    void TearDown() override {
        eng::Runtime::reset();
        DataHandler::ForgetRecord();
    }
    // Turns seconds into frames at 60 per second. Adding 0.5 rounds to the nearest frame, so 6.8 s
    // gives 408 even if the product falls slightly short.
    void seconds(double s) { eng::Runtime::get().run(static_cast<int>(s * 60 + 0.5)); }
    eng::GameObject* bubble() const { return npc->SpeechBubble(); }

    NpcHandler* npc = nullptr;
    eng::GameObject *standPoint = nullptr, *marker = nullptr;
};

} // namespace

TEST_F(Customer, AtAnEmptyStandSaysAnEmptyLineForItsReadingTimeThenHeadsBack) {
    // The record is kept as text so that a change in what Debug prints shows up in the later
    // comparison.
    const std::string before = DataHandler::data->Debug();
    // The standing point has the same z, so the distance is the x value alone: 4.5.
    npc->transform().setPosition({4.5f, 0, 2}); // exactly distanceError away: close enough
    npc->SetTarget(0);
    EXPECT_EQ(npc->target.get(), standPoint);
    seconds(0.1);
    EXPECT_TRUE(npc->speaking);
    EXPECT_FALSE(npc->IsWalking());
    // 24 units and an 11-unit tag: 35 units, 7 seconds.
    EXPECT_EQ(npc->LastLine(), "Qui non c'è niente!!!!!! <sprite=3>");
    ASSERT_NE(bubble(), nullptr);
    EXPECT_NEAR(bubble()->transform().position().y, 2.225f, 1e-4f);
    EXPECT_EQ(
        bubble()->transform().getChild(0)->getChild(0)->gameObject()->getComponent<eng::ui::Text>()->text(),
        npc->LastLine());
    EXPECT_EQ(DataHandler::data->Debug(), before); // an empty stand changes nothing

    npc->SetTarget(0); // a second call during the visit is ignored
    // Together with the first 0.1 s this makes 6.9 s, just short of the 7 s reading time; the next
    // 0.3 s passes it at 7.2 s.
    seconds(6.8);
    EXPECT_FALSE(npc->spoke);
    EXPECT_NE(bubble(), nullptr);
    seconds(0.3);
    EXPECT_TRUE(npc->spoke);
    EXPECT_EQ(npc->target.get(), marker);
    EXPECT_EQ(bubble(), nullptr);
    // Ten seconds is longer than a whole reading time, so a second line would have had time to
    // appear.
    seconds(10);
    EXPECT_EQ(npc->LastLine(), "Qui non c'è niente!!!!!! <sprite=3>"); // it never speaks twice
}

TEST_F(Customer, FartherThanDistanceErrorItWalksInsteadOfSpeaking) {
    // A tenth of a metre over the limit used in the test above.
    npc->transform().setPosition({4.6f, 0, 2});
    npc->SetTarget(0);
    seconds(1);
    EXPECT_FALSE(npc->speaking);
    EXPECT_EQ(bubble(), nullptr);
}

TEST_F(Customer, QueuesByItsSeatAndIsReadyOnlyCloseToTheMarker) {
    npc->SetTarget(0);
    // These fields are set by hand to put the customer in the state after its visit, without
    // waiting for the line to be spoken.
    npc->targetExposureIndex = 2;
    npc->spoke = true;
    npc->target = marker;
    // The marker is at z 0, so the customer stands 2.9 m from it and is ready; at 3.1 m it no
    // longer is.
    npc->transform().setPosition({30, 0, -2.9f});
    EXPECT_TRUE(npc->IsReadyToTakeTheBus());
    npc->transform().setPosition({30, 0, -3.1f});
    EXPECT_FALSE(npc->IsReadyToTakeTheBus());
    npc->spoke = false;
    // It now stands exactly on the marker, so distance cannot be the reason for the refusal.
    npc->transform().setPosition({30, 0, 0});
    EXPECT_FALSE(npc->IsReadyToTakeTheBus()); // not before its visit is over
}
