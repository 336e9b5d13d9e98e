/*
 * Follows a message panel over time: what it shows, what waits in its queue and when it fades. A
 * message sent to an idle panel appears at once, later ones queue behind it, and the fade starts
 * when the queue is empty. The tests step fixed frames and look just before and just after each
 * expected change, so small timing differences do not matter.
 */
#include "game/core/MessageHandler.h"
#include "engine/scene/Animator.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Runtime.h"
#include "engine/scene/Time.h"

#include <gtest/gtest.h>

namespace {

// One panel stepped in 0.1 s frames; the timeline is read as (time, text, animating).
class Panel : public ::testing::Test {
  protected:
    void SetUp() override {
        eng::Runtime::reset();
        auto* go = eng::GameObject::create("panel");
        anim = go->addComponent<eng::Animator>();
        panel = go->addComponent<MessageHandler>();
        panel->panelAnimator = anim;
        eng::Runtime::get().step(0.1);
    }
    void TearDown() override { eng::Runtime::reset(); }
    // Adding 0.5 before the cast rounds to whole frames: 3.9 s gives 39, even if the product falls
    // slightly short.
    void seconds(double s) {
        for (int i = 0; i < static_cast<int>(s * 10 + 0.5); ++i)
            eng::Runtime::get().step(0.1);
    }
    void send(const std::string& text, int secs, TipiDiMessaggio type = TipiDiMessaggio::Info) {
        panel->SendMessageToUser(MittenteMessaggio::Banca, type, text, secs);
    }
    eng::Animator* anim = nullptr;
    MessageHandler* panel = nullptr;
};

} // namespace

TEST_F(Panel, ThreeMessagesAtOnceShowInTurnThenFade) {
    send("uno", 4);
    send("due", 4);
    send("tre", 4);
    EXPECT_EQ(panel->PanelText(), "uno");
    EXPECT_TRUE(anim->getBool("IsAnimating"));
    // The speed matches 3 divided by the message's seconds, and the fade lasts a third of them: 4
    // s gives 0.75 and 4/3 s, the wait used at the end.
    EXPECT_FLOAT_EQ(anim->speed, 0.75f);
    seconds(3.9);
    EXPECT_EQ(panel->PanelText(), "uno");
    seconds(0.2);
    EXPECT_EQ(panel->PanelText(), "due"); // replaced without a fade
    EXPECT_TRUE(anim->getBool("IsAnimating"));
    seconds(4);
    EXPECT_EQ(panel->PanelText(), "tre");
    seconds(4);
    EXPECT_FALSE(anim->getBool("IsAnimating")); // fading
    EXPECT_EQ(panel->PanelText(), "tre");
    seconds(4.0 / 3.0 + 0.1);
    EXPECT_EQ(panel->PanelText(), "");
}

TEST_F(Panel, DuplicatesAreDroppedUntilGone) {
    send("ciao", 1);
    send("ciao", 1); // on the panel
    send("dopo", 1);
    send("dopo", 1); // queued
    // Four sends leave one entry: "ciao" is on the panel and not in the queue, and both repeats
    // were dropped.
    EXPECT_EQ(panel->messaggiInCoda.size(), 1u);
    seconds(1.05);
    EXPECT_EQ(panel->PanelText(), "dopo");
    send("ciao", 1); // no longer shown or queued: accepted
    EXPECT_EQ(panel->messaggiInCoda.size(), 1u);
}

TEST_F(Panel, MessageSentDuringFadeWaitsForTheFadeToEnd) {
    send("primo", 6);
    seconds(6.05);
    EXPECT_FALSE(anim->getBool("IsAnimating"));
    EXPECT_FLOAT_EQ(anim->speed, 0.5f); // a 6 s message fades in 2 s
    send("secondo", 4);
    EXPECT_EQ(panel->PanelText(), "primo");
    // The fade starts at about 6 s and takes 2. At roughly 7.8 s the old text is still there; at
    // 8.1 s the waiting message has replaced it.
    seconds(1.7);
    EXPECT_EQ(panel->PanelText(), "primo");
    seconds(0.3);
    EXPECT_EQ(panel->PanelText(), "secondo");
    EXPECT_TRUE(anim->getBool("IsAnimating"));
}

TEST_F(Panel, LookAtPauseHoldsMessagesFiveSeconds) {
    struct Pause final : MessageHold {
        // A pointer to the flag lets the test end the pause after the panel has been given the
        // object.
        const bool* on;
        explicit Pause(const bool* p) : on(p) {}
        bool Holding() const override { return *on; }
    };
    bool pausing = true;
    panel->hold = std::make_shared<Pause>(&pausing);
    send("attesa", 4);
    EXPECT_EQ(panel->PanelText(), " _ ");
    send("dietro", 4);
    // The placeholder takes the panel, so the first message waits in the queue with the second.
    EXPECT_EQ(panel->messaggiInCoda.size(), 2u);
    pausing = false;
    // The first message appears between 4.9 and 5.1 s and still gets its full four seconds, so the
    // second shows by 9.1 s.
    seconds(4.9);
    EXPECT_EQ(panel->PanelText(), " _ ");
    seconds(0.2);
    EXPECT_EQ(panel->PanelText(), "attesa");
    seconds(4);
    EXPECT_EQ(panel->PanelText(), "dietro");
}
