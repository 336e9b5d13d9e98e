/*
 * Checks the text scripts that replay touches and keys at set times. Parsing turns lines into
 * events sorted by time, or refuses the whole text with an error that names the line. An installed
 * script then feeds the shared Input state as the runtime steps, which is why the playback test
 * resets both Runtime and Input before and after. Further tests cover loading from awkward paths
 * and the limit on simultaneous touches.
 */
#include "engine/input/InputScript.h"
#include "engine/scene/Runtime.h"

#include <gtest/gtest.h>

using eng::Input;
using eng::InputScript;

TEST(InputScript, RejectsBadLinesNamingThem) {
    const struct {
        const char* text;
        const char* error;
    } cases[] = {
        {"1 jump", "line 1"},
        {"# fine\n2 tap 0.5", "line 2"},
        {"1 tap 1.5 0.5", "line 1"}, // off the screen
        {"-1 key down W", "line 1"}, // before the start
        {"1 key down Banana", "line 1"},
        {"1 key press W", "line 1"},
        {"1 tap 0.5 0.5 extra", "line 1"},
        {"1 touch down -1 0.5 0.5", "line 1"},
        {"1 touch down 9 0.5 0.5\n1 touch down 10 0.5 0.5", "line 2"}, // more fingers than a hand
        {"soon tap 0.5 0.5", "line 1"},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.text);
        InputScript s;
        std::string error;
        EXPECT_FALSE(s.parse(c.text, error));
        EXPECT_EQ(error.rfind(c.error, 0), 0u) << error;
        // One bad line discards everything, even the valid finger 9 that comes before the refused
        // finger 10.
        EXPECT_TRUE(s.events().empty());
    }
    InputScript ok;
    std::string error;
    EXPECT_TRUE(ok.parse("\n# comment\n2 key tap E  # inline\n1 tap 0 1\n", error)) << error;
    // The blank line and the comment make no events, and a tap is still a single event here. Its 0
    // and 1 are the screen's edges and are allowed.
    ASSERT_EQ(ok.events().size(), 2u);
    EXPECT_DOUBLE_EQ(ok.events()[0].time, 1.0); // sorted by time
}

TEST(InputScript, PlaysTapsAndKeysAtTheirTimes) {
    eng::Runtime::reset();
    Input::reset();
    InputScript s;
    std::string error;
    ASSERT_TRUE(s.parse("0.5 tap 0.25 0.25\n0.5 key down W\n1.0 key up W\n", error)) << error;
    // Script positions are fractions of this size: x is 0.25 × 1000 = 250, and y is 400 - 0.25 ×
    // 400 = 300.
    s.install([] { return glm::vec2(1000, 400); });
    bool sawTap = false, sawRelease = false, heldW = false;
    // 90 frames are 1.5 s, well past the last event at 1.0 s.
    for (int i = 0; i < 90; ++i) {
        Input::beginFrame();
        eng::Runtime::get().step(1.0 / 60.0);
        if (Input::touchCount() > 0) {
            const auto& t = Input::getTouch(0);
            if (t.phase == eng::TouchPhase::Began) {
                sawTap = true;
                EXPECT_FLOAT_EQ(t.position.x, 250.0f);
                EXPECT_FLOAT_EQ(t.position.y, 300.0f); // from the top-left to pixels from the bottom
                EXPECT_NEAR(eng::Runtime::get().time(), 0.5, 0.02);
            }
            // A release counts only if the beginning of the tap was seen first.
            if (t.phase == eng::TouchPhase::Ended) sawRelease = sawTap;
        }
        if (Input::getKey(eng::Key::W)) {
            heldW = true;
            // The key is held from 0.5 to 1.0 s; the 0.02 s of slack is a little more than one
            // frame.
            EXPECT_GT(eng::Runtime::get().time(), 0.48);
            EXPECT_LT(eng::Runtime::get().time(), 1.02);
        }
    }
    EXPECT_TRUE(sawTap);
    EXPECT_TRUE(sawRelease);
    EXPECT_TRUE(heldW);
    EXPECT_TRUE(s.finished());
    eng::Runtime::reset();
    Input::reset();
}

TEST(InputScript, LoadRefusesFoldersAndEndlessFiles) {
    const struct {
        const char* path;
        const char* error;
    } cases[] = {
        {"/tmp", "is a folder"},
        {"/dev/zero", "larger than 4 MiB"}, // never ends: read up to the limit only
        {"/nonexistent/script.txt", "cannot read"},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.path);
        InputScript s;
        std::string error;
        EXPECT_FALSE(s.load(c.path, error));
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
    }
}

TEST(InputScript, AFloodOfFingersStaysBounded) {
    // 200,000 distinct fingers used to make every touch lookup walk them all.
    eng::Input::reset();
    for (int finger = 0; finger < 200000; ++finger)
        Input::touchDown(finger, {1, 1});
    // No finger is lifted, so the count shows how many are kept: bounded, but with room for ten
    // real fingers.
    EXPECT_LE(Input::touchCount(), 32);
    EXPECT_GE(Input::touchCount(), 10);
    eng::Input::reset();
}
