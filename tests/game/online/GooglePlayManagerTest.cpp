/*
 * Tests how the game's record is turned into a cloud text and back, and how the manager saves,
 * recovers, reports scores and reacts to a ban list. A fake platform stands behind it and runs
 * each callback before its own call returns, so results can be checked without waiting. The
 * fixture puts the fake into the manager before the first frame; that frame signs in and reads the
 * slot, which is why most fixture tests step once first. The manager and the tests work on the
 * same DataHandler::data.
 */
#include "game/online/GooglePlayManager.h"

#include "engine/net/Network.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Runtime.h"
#include "game/core/DataHandler.h"
#include "game/core/GameManager.h"

#include <gtest/gtest.h>

namespace {

// A platform whose answers the test sets; counts what the game asks of it.
struct FakeServices : eng::NullGameServices {
    bool signedIn = false; // until the game signs in, as on a real platform
    bool reportOk = true;
    // Holds each value handed to reportScore, including those answered with a failure, so it
    // counts attempts and not successes.
    std::vector<std::int64_t> reported;
    std::string slot;
    std::string name = "Mario";
    bool isSignedIn() const override { return signedIn; }
    void signIn(std::function<void(bool)> done) override {
        signedIn = true;
        done(signedIn);
    }
    std::string localUserId() const override { return "me"; }
    std::string localUserName() const override { return name; }
    void reportScore(std::int64_t v, const std::string&, std::function<void(bool)> done) override {
        reported.push_back(v);
        done(reportOk);
    }
    void openSlot(const std::string& n,
                  std::function<void(eng::SlotStatus, const eng::SlotMeta*)> done) override {
        // The metadata lives on this stack frame, so the pointer given to the callback is good
        // only while the callback runs. When signed out the callback gets null with NotSignedIn.
        eng::SlotMeta m{n, ""};
        done(signedIn ? eng::SlotStatus::Success : eng::SlotStatus::NotSignedIn, signedIn ? &m : nullptr);
    }
    void readSlot(const eng::SlotMeta&,
                  std::function<void(eng::SlotStatus, const std::string&)> done) override {
        done(eng::SlotStatus::Success, slot);
    }
    void commitSlot(const eng::SlotMeta& m, const std::string&, const std::string& bytes,
                    std::function<void(eng::SlotStatus, const eng::SlotMeta*)> done) override {
        slot = bytes;
        done(eng::SlotStatus::Success, &m);
    }
};

// A record that differs from a new game in each part the text carries: negative money, several
// stands, another building, two inventory cars so that the ";" separator appears, and personal car
// ids 0 and 5.
GameData FullRecord() {
    GameData d;
    d.moneyInWallet = -1250;
    d.dealershipExposersLevels = {3, 1, 2};
    d.currentDealership = 2;
    d.carsInInventory = {CarGeneratedItem(4, 12000, 9000, 70, 0, CarColor{10, 20, 30, 255}),
                         CarGeneratedItem(7, 0, 45000, 55, 25, CarColor{255, 0, 128, 255})};
    d.carsOnExposure = {CarGeneratedItem(2, 80000, 5100, 90, 15, CarColor{1, 2, 3, 255})};
    d.personalCars = {PersonalCar(0), PersonalCar(5)};
    return d;
}

class CloudAndScores : public ::testing::Test {
  protected:
    void SetUp() override {
        eng::Runtime::reset();
        // The record is static and would carry over from the test before, so it is forgotten and
        // replaced by a new game.
        DataHandler::ForgetRecord();
        DataHandler::data = std::make_unique<GameData>();
        // Forced to "yes" so the tests do not depend on the machine's own connection; TearDown
        // sets it back to "auto".
        eng::Network::setReachabilityOverride("yes");
        gpm = eng::GameObject::create("TV")->addComponent<GooglePlayManager>();
        // The deleter does nothing because the fake is a member of the fixture and not on the
        // heap. TearDown resets the runtime while the fake still exists, so the manager never
        // outlives it.
        gpm->services = std::shared_ptr<eng::GameServices>(&fake, [](eng::GameServices*) {});
    }
    void TearDown() override {
        eng::Runtime::reset();
        DataHandler::ForgetRecord();
        eng::Network::setReachabilityOverride("auto");
    }
    FakeServices fake;
    GooglePlayManager* gpm = nullptr;
};

} // namespace

TEST(CloudText, NewGameHasThreeEmptyTrailingFieldsAndAFullRecordRoundTrips) {
    // Six fields split by five bars: money 6000, one stand of level 1, building 1, then inventory,
    // exposed cars and personal cars, all empty.
    EXPECT_EQ(GooglePlayManager::GetSaveString(GameData{}), "6000|1|1|||");
    const GameData full = FullRecord();
    // Each car becomes eight numbers, its five values and then red, green and blue; alpha is left
    // out. The second inventory car therefore reads 7,0,45000,55,25,255,0,128.
    const std::string text = GooglePlayManager::GetSaveString(full);
    EXPECT_EQ(
        text,
        "-1250|3;1;2|2|4,12000,9000,70,0,10,20,30;7,0,45000,55,25,255,0,128|2,80000,5100,90,15,1,2,3|0;5");
    GameData other; // a device whose own record differs everywhere the text does not reach
    other.hasToTutorial = false;
    other.musicVolume = 0.7f;
    other.dealershipExposersLevels = {1, 1, 1, 1, 1, 1};
    // Fields the text does not carry are taken from the record passed in, here the tutorial flag
    // and the music volume.
    auto back = GooglePlayManager::ParseSaveString(text, other, 3);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->moneyInWallet, full.moneyInWallet);
    EXPECT_EQ(back->dealershipExposersLevels, full.dealershipExposersLevels)
        << "a longer local list is replaced";
    EXPECT_EQ(back->currentDealership, 2);
    EXPECT_EQ(back->carsInInventory, full.carsInInventory);
    EXPECT_EQ(back->carsOnExposure, full.carsOnExposure);
    EXPECT_EQ(back->personalCars, full.personalCars);
    EXPECT_FALSE(back->hasToTutorial);
    EXPECT_FLOAT_EQ(back->musicVolume, 0.7f);
    // Colours are not in the text: a car the device knows keeps its own, a new one is white.
    other.personalCars = {PersonalCar(5, CarColor{40, 90, 200, 255}), PersonalCar(9, CarColor{1, 1, 1, 255})};
    back = GooglePlayManager::ParseSaveString(text, other, 3);
    ASSERT_TRUE(back);
    // The text decides which cars are owned and in what order: 0 and then 5. Car 9, known to the
    // device alone, is dropped.
    EXPECT_EQ(back->personalCars,
              (std::vector<PersonalCar>{PersonalCar(0), PersonalCar(5, CarColor{40, 90, 200, 255})}));
    // An empty field means an empty list, not one empty car, and it also clears the two personal
    // cars the device had.
    auto empty = GooglePlayManager::ParseSaveString("6000|1|1|||", other, 3);
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->carsInInventory.empty() && empty->carsOnExposure.empty() &&
                empty->personalCars.empty());
}

TEST_F(CloudAndScores, HostileCloudTextsAreRefusedWholeAndChangeNothing) {
    const char* hostile[] = {
        "",                              // no fields
        "6000|1|1||",                    // five fields
        "6000|1|1||||",                  // seven fields
        "6k|1|1|||",                     // money not a number
        "99999999999|1|1|||",            // money beyond 32 bits
        "6000|1;x|1|||",                 // a level not a number
        "6000||1|||",                    // no stands at all
        "6000|0|1|||",                   // a stand of level 0
        "6000|1|4|||",                   // an unknown building
        "6000|1|0|||",                   // building 0
        "6000|1|1|1,2,3|||",             // a car of three values
        "6000|1|1|1,2,3,4,5,6,7,300|||", // a colour channel beyond a byte
        "6000|1|1||1,2,3,4,5,6,7,8,9||", // a car of nine values
        "6000|1|1|1,2,3,4,5,6,7,8;||",   // an empty car after a separator
        "6000|1|1|||a",                  // a personal car not a number
        "+6000|1|1|||",                  // a sign the writer never writes
        " 6000|1|1|||",                  // a blank
    };
    *DataHandler::data = FullRecord();
    // The whole record is compared after each text, so a half-applied load would show, for example
    // money turned from -1250 into 6000 before a later field was refused.
    const GameData before = *DataHandler::data;
    for (const char* text : hostile) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(gpm->LoadSaveString(text));
        EXPECT_TRUE(*DataHandler::data == before);
    }
}

TEST_F(CloudAndScores, RecoveryReplacesTheGameAndADamagedTextRecoversNothing) {
    // The slot is filled before the first frame because the manager reads it at start.
    fake.slot = GooglePlayManager::GetSaveString(FullRecord());
    eng::Runtime::get().step(1.0 / 60.0); // start: signs in and reads the slot
    GameData& d = *DataHandler::data;
    // Set by hand so that the check below proves recovery clears it.
    d.hasToTutorial = true;
    gpm->RecoverGame(fake.slot);
    EXPECT_FALSE(d.hasToTutorial) << "a recovered game skips the tutorial";
    EXPECT_EQ(d.moneyInWallet, -1250);
    EXPECT_EQ(d.dealershipExposersLevels, (std::vector<std::int32_t>{3, 1, 2}));
    EXPECT_EQ(d.currentDealership, 2);
    EXPECT_EQ(d.carsInInventory.size(), 2u);
    EXPECT_EQ(d.carsOnExposure.size(), 1u);
    EXPECT_EQ(d.personalCars.size(), 2u);
    EXPECT_FALSE(d.canRecoverGame);

    // A damaged text recovers nothing and keeps the offer for a good one.
    d = GameData{};
    // Building 9 does not exist, so the new game's values stay: building 1, tutorial still due,
    // offer still open.
    gpm->RecoverGame("6000|1|9|||");
    EXPECT_EQ(d.currentDealership, 1);
    EXPECT_TRUE(d.canRecoverGame);
    EXPECT_TRUE(d.hasToTutorial);
}

TEST_F(CloudAndScores, CloudSaveWritesTheRecordWhileSignedInOnly) {
    eng::Runtime::get().step(1.0 / 60.0);
    DataHandler::data->moneyInWallet = 777;
    gpm->OpenCloudSave(true);
    EXPECT_EQ(fake.slot, "777|1|1|||");
    // Signed out, the slot cannot be opened, so the text with 777 stays although the wallet now
    // holds 1.
    fake.signedIn = false;
    DataHandler::data->moneyInWallet = 1;
    gpm->OpenCloudSave(true);
    EXPECT_EQ(fake.slot, "777|1|1|||");
}

TEST_F(CloudAndScores, AnOfferedCloudGameIsNotOverwrittenBeforeThePlayerAnswers) {
    const std::string cloud = GooglePlayManager::GetSaveString(FullRecord());
    fake.slot = cloud;
    eng::Runtime::get().step(1.0 / 60.0); // start: the slot is read and offered
    ASSERT_TRUE(gpm->IsRecoveryPending());
    GameManager::OnCloudSaveDue.raise(); // the interval comes round with the offer open
    EXPECT_EQ(fake.slot, cloud) << "the fresh local game must not replace the cloud one";
    // The answer ends the pending offer; the same event that was ignored a moment ago now writes
    // the local new game.
    gpm->RecoveryDeclined();
    GameManager::OnCloudSaveDue.raise();
    EXPECT_EQ(fake.slot, "6000|1|1|||") << "declined: this game is the cloud's now";
}

TEST_F(CloudAndScores, ANewBestIsReportedOnceAndALowerOrEqualValueNotAtAll) {
    eng::Runtime::get().step(1.0 / 60.0);
    GameData& d = *DataHandler::data;
    d.dealershipValueRecordSent = 5000;
    gpm->AddScoreToLeaderboard("lb", 5000);
    EXPECT_TRUE(fake.reported.empty()) << "equal to the best: not reported";
    // The first 5001 beats 5000 and its success callback stores it as the new best, so the second
    // 5001 and the 4000 are no longer higher and are not sent.
    gpm->AddScoreToLeaderboard("lb", 5001);
    gpm->AddScoreToLeaderboard("lb", 5001);
    gpm->AddScoreToLeaderboard("lb", 4000);
    EXPECT_EQ(fake.reported, (std::vector<std::int64_t>{5001}));
    EXPECT_EQ(d.dealershipValueRecordSent, 5001);

    fake.reportOk = false; // a failed report keeps the old best for the next try
    // The value does go out, but the stored best moves only on success, so 9000 still counts as
    // new the next time.
    gpm->AddScoreToLeaderboard("lb", 9000);
    EXPECT_EQ(d.dealershipValueRecordSent, 5001);
}

TEST_F(CloudAndScores, BannedOnlyOnAnExactNameAndBackToOkWhenNoLongerListed) {
    eng::Runtime::get().step(1.0 / 60.0);
    gpm->CheckIfPlayerIsLegit({"mario", "Luigi"});
    EXPECT_EQ(gpm->playerState, GooglePlayManager::PlayerStates::Ok) << "letter case differs: not a match";
    gpm->CheckIfPlayerIsLegit({"Luigi", "Mario"});
    EXPECT_EQ(gpm->playerState, GooglePlayManager::PlayerStates::Banned);
    // Taken as a baseline instead of expecting zero, since the frame above may already have
    // reported a value.
    const auto reportsWhileBanned = fake.reported.size();
    gpm->AddScoreToDealershipValueLeaderboard();
    EXPECT_EQ(fake.reported.size(), reportsWhileBanned) << "a banned player reports nothing";
    // The state is worked out afresh from each list, so a ban ends as soon as a list comes without
    // the name.
    gpm->CheckIfPlayerIsLegit({"Luigi"});
    EXPECT_EQ(gpm->playerState, GooglePlayManager::PlayerStates::Ok);
}
