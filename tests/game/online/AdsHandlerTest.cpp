/*
 * Follows an advertisement request through AdsHandler, from the loading panel to a reward or a
 * message, with LocalAdService playing the provider. The chosen mode decides at which step the
 * service fails, if it does, and simulated frames move the loading, the watching and the timeout
 * forward. The reward event belongs to the class and not to the scene, so the fixture clears it
 * before and after each test.
 */
#include "game/online/AdsHandler.h"

#include "engine/scene/GameObject.h"
#include "engine/scene/Runtime.h"
#include "game/core/DataHandler.h"
#include "game/core/MessageHandler.h"
#include "game/online/LocalAdService.h"

#include <gtest/gtest.h>

namespace {

const std::string kSkipped = "Saltare la pubblicita' non ti permettera' di ricevere il premio!";
const std::string kTimeout = "Timeout, attesa troppo lunga!";
const std::string kShowFailed = "Non e' stato possibile caricare la pubblicità!";

class Ads : public ::testing::Test {
  protected:
    void SetUp() override {
        eng::Runtime::reset();
        DataHandler::ForgetRecord();
        DataHandler::data = std::make_unique<GameData>();
        AdsHandler::OnUserRewarded.clear();
        panel = eng::GameObject::create("AdPanel")->addComponent<LocalAdPanel>();
        panel->panel = eng::Ref<eng::GameObject>(eng::GameObject::create("Shown"));
        messages = eng::GameObject::create("Messages")->addComponent<MessageHandler>();
        auto* loading = eng::GameObject::create("Loading");
        ads = eng::GameObject::create("Ads")->addComponent<AdsHandler>();
        ads->loadingAdsPanel = eng::Ref<eng::GameObject>(loading);
        ads->messagePanel = eng::Ref<MessageHandler>(messages);
        AdsHandler::OnUserRewarded.add(this, 1, [this] { ++rewards; });
    }
    void TearDown() override {
        AdsHandler::OnUserRewarded.clear();
        eng::Runtime::reset();
        DataHandler::ForgetRecord();
    }
    // Called before the first frame, so the handler's start already finds its service.
    void use(LocalAdService::Mode mode) {
        service = std::make_shared<LocalAdService>(eng::Ref<LocalAdPanel>(panel), mode);
        ads->service = service;
    }
    // Rounds to the nearest frame, so a product just below a whole number does not lose one.
    void seconds(double s) { eng::Runtime::get().run(static_cast<int>(s * 60 + 0.5), 1.0 / 60.0); }
    bool told(const std::string& text) const { return messages->MessageExists(text); }

    std::shared_ptr<LocalAdService> service;
    LocalAdPanel* panel = nullptr;
    MessageHandler* messages = nullptr;
    AdsHandler* ads = nullptr;
    int rewards = 0;
};

} // namespace

TEST_F(Ads, WatchedToTheEndGrantsExactlyOneRewardAndNoWarning) {
    use(LocalAdService::Mode::Working);
    seconds(0.1);
    ads->ShowAd();
    EXPECT_TRUE(ads->loadingAdsPanel->activeSelf());
    seconds(1.0); // initialised and loaded: the ad is up
    ASSERT_TRUE(panel->IsShowing());
    // Runs slightly past the watching time with the panel still open: the reward comes from
    // watching to the end, not from closing.
    seconds(static_cast<double>(panel->watchSeconds) + 0.2);
    EXPECT_EQ(rewards, 1);
    EXPECT_TRUE(DataHandler::data->watchedVideo);
    panel->Close();
    seconds(0.2);
    // Closing after the reward must neither grant a second one nor count as skipping.
    EXPECT_EQ(rewards, 1);
    EXPECT_FALSE(ads->loadingAdsPanel->activeSelf());
    EXPECT_FALSE(told(kSkipped));
    EXPECT_FALSE(ads->isInvoking("ShowError")) << "the timeout was cancelled when the ad showed";

    // The shown ad reloaded by itself: the next request shows at once, with no timeout pending.
    seconds(1.0);
    ads->ShowAd();
    // Checked without running a frame, so the ad must have been ready when ShowAd was called.
    EXPECT_TRUE(panel->IsShowing());
    EXPECT_FALSE(ads->isInvoking("ShowError"));
}

TEST_F(Ads, ClosedEarlyGrantsNothingAndWarns) {
    use(LocalAdService::Mode::Working);
    // Asked for before any frame has run, so the request has to wait for the service to initialise
    // and load.
    ads->ShowAd();
    seconds(1.0);
    ASSERT_TRUE(panel->IsShowing());
    seconds(2.0);
    panel->Close();
    // Waits a full watching time after closing, to show that the countdown stopped with the panel.
    seconds(panel->watchSeconds);
    EXPECT_EQ(rewards, 0);
    EXPECT_FALSE(DataHandler::data->watchedVideo);
    EXPECT_TRUE(told(kSkipped));
}

TEST_F(Ads, EveryFailureClosesThePanelWithItsMessage) {
    struct Case {
        LocalAdService::Mode mode;
        std::string message; // within the first second
        bool timeoutFollows; // the 10 s timeout is not cancelled by a failure before the show
    };
    const Case cases[] = {
        {LocalAdService::Mode::FailInit, "Servizio pubblicitario non raggiungibile.", true},
        {LocalAdService::Mode::FailLoad, "Nessun annuncio disponibile al momento, riprova più tardi.", true},
        {LocalAdService::Mode::FailShow, kShowFailed, false},
        {LocalAdService::Mode::NeverLoad, "", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.mode));
        // Rebuilds the scene by hand for each case, so that messages and pending timeouts do not
        // carry over into the next one.
        TearDown();
        SetUp();
        use(c.mode);
        ads->ShowAd();
        seconds(1.0);
        if (!c.message.empty()) {
            EXPECT_TRUE(told(c.message));
            EXPECT_FALSE(ads->loadingAdsPanel->activeSelf());
        }
        // Together with the first second this makes 10.5 s, just past the timeout. A failure to
        // show comes after the timeout was cancelled, so that case alone stays without the late
        // message; NeverLoad has nothing but the timeout to close its panel.
        seconds(9.5);
        EXPECT_EQ(told(kTimeout), c.timeoutFollows);
        EXPECT_FALSE(ads->loadingAdsPanel->activeSelf());
        EXPECT_EQ(rewards, 0);
        EXPECT_FALSE(panel->IsShowing());
    }
}
