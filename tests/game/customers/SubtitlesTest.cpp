/*
 * Covers how long a subtitle stays on screen: first the plain calculation from text to seconds,
 * then the panel opening and closing as time is stepped by hand. The fixture joins a panel and its
 * text to the handler, and the tests look at the panel shortly before and after the moment it
 * should close.
 */
#include "engine/scene/GameObject.h"
#include "engine/scene/Runtime.h"
#include "engine/ui/Text.h"
#include "game/customers/SubtitlesHandler.h"

#include <gtest/gtest.h>

// The cases follow one second per five units, rounded down: 4 units give 0, 24 give 4, 42 give 8.
// The accented case has 9 units but 14 bytes, so counting bytes would give 2 instead of 1. The
// three cars are 6 units; counting whole characters would give 0.
TEST(SubtitlesHandler, ReadingTimeCountsUtf16UnitsAndDropsTheRemainder) {
    const struct {
        const char* text;
        float seconds;
    } cases[] = {
        {"ciao", 0},                                       // 4 units
        {"cinque", 1},                                     // 6 units
        {"abcdefghijklmnopqrstuvwx", 4},                   // 24 units
        {"Costa troppo, davvero troppo!! <sprite=12>", 8}, // a 30-unit line with its tag: 42 units
        {"è è è è è", 1}, // accented letters are one unit each, not two bytes
        {"\xF0\x9F\x9A\x97\xF0\x9F\x9A\x97\xF0\x9F\x9A\x97", 1}, // three cars above the BMP: 6 units
        {"", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_FLOAT_EQ(SubtitlesHandler::GetTimeToRead(c.text), c.seconds);
    }
}

namespace {

class Subtitles : public ::testing::Test {
  protected:
    void SetUp() override {
        eng::Runtime::reset();
        auto* go = eng::GameObject::create("Subtitles");
        panel = eng::GameObject::create("Panel", &go->transform());
        text = eng::GameObject::create("Text", &panel->transform())->addComponent<eng::ui::Text>();
        handler = go->addComponent<SubtitlesHandler>();
        handler->subtitlesObject = panel;
        // One step runs before the test body, so the first check sees the panel after the handler
        // has had a frame.
        step(0.1);
    }
    void TearDown() override { eng::Runtime::reset(); }
    // Advances in tenths of a second; the added 0.5 keeps a rounding error from dropping a step.
    void step(double s) {
        for (int i = 0; i < static_cast<int>(s * 10 + 0.5); ++i)
            eng::Runtime::get().step(0.1);
    }
    eng::GameObject* panel = nullptr;
    eng::ui::Text* text = nullptr;
    SubtitlesHandler* handler = nullptr;
};

} // namespace

TEST_F(Subtitles, HiddenAtStartShownForTheReadingTime) {
    EXPECT_FALSE(panel->activeSelf());
    EXPECT_FLOAT_EQ(handler->SendSubtitle("Benvenuto nel tuo salone!"), 5); // 25 units
    EXPECT_TRUE(panel->activeSelf());
    EXPECT_EQ(text->text(), "Benvenuto nel tuo salone!");
    // 4.8 s is just inside the 5 s reading time, and the further 0.4 s goes past it.
    step(4.8);
    EXPECT_TRUE(panel->activeSelf());
    step(0.4);
    EXPECT_FALSE(panel->activeSelf());
}

TEST_F(Subtitles, AShortLineClosesAtOnce) {
    // Three units are worth zero seconds, yet the check comes one step later, when the panel must
    // be closed.
    handler->SendSubtitle("Ok!");
    step(0.1);
    EXPECT_FALSE(panel->activeSelf());
}

TEST_F(Subtitles, ALineWithoutLeavingCancelsTheEarlierClose) {
    // 37 units would close the panel after 7 s, so the 30 s below would reveal a close that was
    // not cancelled.
    handler->SendSubtitle("Compra la tua prima auto al computer.");
    step(1);
    handler->SendSubtitleWithoutLeaving("Tocca il computer per iniziare");
    step(30);
    EXPECT_TRUE(panel->activeSelf());
    EXPECT_EQ(text->text(), "Tocca il computer per iniziare");
    handler->CloseSubtitlePanel();
    EXPECT_FALSE(panel->activeSelf());
}

TEST_F(Subtitles, ANewLineReplacesTheOldTiming) {
    handler->SendSubtitle("Una riga abbastanza lunga da restare dieci secondi.."); // 52 units: 10 s
    step(1);
    handler->SendSubtitle("Breve, cinque s."); // 16 units: 3 s
    // Only 4.2 s have passed since the first line, so a panel still following the old 10 s would
    // be open here.
    step(3.2);
    EXPECT_FALSE(panel->activeSelf());
}
