/*
 * Checks how an audio source keeps time on the scene clock, and how a clip counts and converts its
 * samples. The fixture resets the runtime, puts one source on a new game object and steps the
 * runtime in hundredths of a second, so a test can read as a timeline: set up the source, advance,
 * then look at isPlaying() and time(). Because an end is only noticed on a frame, the checks sit a
 * little before and a little after the expected moment. The clip test at the end needs no scene.
 */
#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioClip.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Runtime.h"

#include <cmath>
#include <gtest/gtest.h>

using namespace eng;

namespace {

// Mono zeros, one sample per 1/frequency second: 1.0 s at the default 1000 gives 1000 samples.
// Only the length matters to the tests.
AudioClipPtr silentClip(float seconds, int frequency = 1000) {
    return AudioClip::fromFloat(
        "test", std::vector<float>(static_cast<size_t>(seconds * static_cast<float>(frequency)), 0.0f), 1,
        frequency);
}

class AudioSourceTest : public ::testing::Test {
  protected:
    void SetUp() override {
        Runtime::reset();
        src = GameObject::create("speaker")->addComponent<AudioSource>();
    }
    void TearDown() override { Runtime::reset(); }
    // Frames of 1/100 s so times land on round numbers.
    void seconds(double s) { Runtime::get().run(static_cast<int>(s * 100 + 0.5), 0.01); }
    // Belongs to the game object, so it must not be used after Runtime::reset(); SetUp fetches a
    // new one for each test.
    AudioSource* src = nullptr;
};

TEST_F(AudioSourceTest, PlaybackEndsAfterLengthOverPitch) {
    struct Case {
        float length, pitch, stillPlayingAt, stoppedAt;
    };
    // Playback lasts length / pitch, so 1.0 s at pitch 2 ends at 0.5 s. Each row looks 0.05 s to
    // either side of that end.
    const Case cases[] = {
        {1.0f, 1.0f, 0.95f, 1.05f},
        {1.0f, 2.0f, 0.45f, 0.55f},
        {1.0f, 0.5f, 1.95f, 2.05f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "pitch " << c.pitch);
        src->setClip(silentClip(c.length));
        src->setPitch(c.pitch);
        src->play();
        EXPECT_TRUE(src->isPlaying());
        seconds(c.stillPlayingAt);
        EXPECT_TRUE(src->isPlaying());
        // time() is the position in the clip, not the time elapsed: 0.45 s at pitch 2 has reached
        // 0.9.
        EXPECT_NEAR(src->time(), c.stillPlayingAt * c.pitch, 0.02);
        seconds(c.stoppedAt - c.stillPlayingAt);
        EXPECT_FALSE(src->isPlaying());
        // Reaching the end rewinds to exactly 0, and the next case plays the same source again
        // from there.
        EXPECT_EQ(src->time(), 0.0f);
    }
}

TEST_F(AudioSourceTest, PitchChangeMidwayKeepsThePositionReached) {
    src->setClip(silentClip(1.0f));
    src->play();
    seconds(0.5); // half the clip at pitch 1
    // The new pitch applies only from here on: 0.5 + 0.2 × 2 = 0.9. Total time × pitch would give
    // 1.4, past the end.
    src->setPitch(2.0f);
    seconds(0.2); // the other half in 0.25 s at pitch 2
    EXPECT_TRUE(src->isPlaying());
    EXPECT_NEAR(src->time(), 0.9f, 0.02);
    seconds(0.1);
    EXPECT_FALSE(src->isPlaying());
}

TEST_F(AudioSourceTest, LoopKeepsPlayingAndWrapsTime) {
    src->setClip(silentClip(1.0f));
    src->loop = true;
    src->play();
    seconds(3.25);
    EXPECT_TRUE(src->isPlaying());
    EXPECT_NEAR(src->time(), 0.25f, 0.02);
    src->stop();
    EXPECT_FALSE(src->isPlaying());
}

TEST_F(AudioSourceTest, OneShotsOverlapAndAreTrackedSeparately) {
    src->setPitch(1.0f);
    src->playOneShot(silentClip(1.0f));
    seconds(0.6);
    src->playOneShot(silentClip(1.0f)); // does not cut the first one
    EXPECT_EQ(src->time(), 0.0f);       // one-shots leave the clip position alone
    // At 1.2 s the first shot has ended (1.0) and the second runs until 1.6, so the last check, at
    // 1.7, finds silence.
    seconds(0.6);
    EXPECT_TRUE(src->isPlaying()); // the second still sounds
    seconds(0.5);
    EXPECT_FALSE(src->isPlaying());
}

TEST_F(AudioSourceTest, OneShotFollowsLaterPitchChange) {
    src->playOneShot(silentClip(1.0f));
    seconds(0.5);
    src->setPitch(2.0f);
    // The remaining half takes 0.25 s at pitch 2, so the shot ends at 0.75 s, between the checks
    // at 0.7 and 0.8.
    seconds(0.2);
    EXPECT_TRUE(src->isPlaying());
    seconds(0.1);
    EXPECT_FALSE(src->isPlaying());
}

TEST_F(AudioSourceTest, PauseFreezesPlaybackAndUnpauseResumes) {
    src->setClip(silentClip(1.0f));
    src->play();
    seconds(0.4);
    src->pause();
    EXPECT_FALSE(src->isPlaying());
    // Longer than the clip itself, so a position that kept moving while paused could not still be
    // 0.4 afterwards.
    seconds(5);
    src->unPause();
    EXPECT_TRUE(src->isPlaying());
    EXPECT_NEAR(src->time(), 0.4f, 0.02);
    seconds(0.65);
    EXPECT_FALSE(src->isPlaying());
}

TEST_F(AudioSourceTest, DisablingStopsAndPlayOnAwakeRestartsOnEnable) {
    src->setClip(silentClip(1.0f));
    src->play();
    src->gameObject()->setActive(false);
    EXPECT_FALSE(src->isPlaying());
    src->gameObject()->setActive(true); // playOnAwake is on by default
    EXPECT_TRUE(src->isPlaying());
    src->playOnAwake = false;
    // With playOnAwake off the source stays silent after this, which shows that disabling ends
    // playback and does not just pause it.
    src->setEnabled(false);
    src->setEnabled(true);
    EXPECT_FALSE(src->isPlaying());
}

TEST_F(AudioSourceTest, MissingClipIsRefusedQuietly) {
    src->play();
    src->playOneShot(nullptr);
    EXPECT_FALSE(src->isPlaying());
}

TEST(AudioClipTest, LengthAndConversion) {
    auto stereo = AudioClip::fromFloat("s", {0.5f, -0.5f, 2.0f, -2.0f}, 2, 2);
    // Four samples in two channels are two frames, which at 2 frames per second last 1 s.
    EXPECT_EQ(stereo->frames(), 2u);
    EXPECT_FLOAT_EQ(stereo->length(), 1.0f);
    const auto pcm = stereo->toInt16();
    EXPECT_EQ(pcm[2], 32767); // clamped, not wrapped
    EXPECT_EQ(pcm[3], -32767);
    auto bad = AudioClip::fromInt16("b", {1, 2, 3}, 2, 100); // half a frame at the end
    EXPECT_EQ(bad->frames(), 1u);
    // Zero channels must give an empty clip, not a division by zero.
    auto none = AudioClip::fromFloat("n", {1.0f}, 0, 100);
    EXPECT_EQ(none->frames(), 0u);
    // Samples kept as 16-bit from the start reach the device exactly as a float clip's would,
    // broken values included.
    const std::vector<float> raw = {0.25f, -1.5f, std::nanf(""), INFINITY, -0.001f};
    const auto direct = AudioClip::toInt16(raw);
    EXPECT_EQ(direct, AudioClip::fromFloat("f", raw, 1, 100)->toInt16());
    // The scale is 32767 with rounding to nearest: 0.25 gives 8191.75, so 8192. NaN and infinity
    // become silence, while a finite -1.5 is clamped.
    EXPECT_EQ(direct, (std::vector<std::int16_t>{8192, -32767, 0, 0, -33}));
    // Once the device has the samples the clip keeps only its shape: sources still time it.
    stereo->releaseSamples();
    EXPECT_EQ(stereo->frames(), 2u);
    EXPECT_FLOAT_EQ(stereo->length(), 1.0f);
    EXPECT_EQ(stereo->sample(3), 0.0f);
    EXPECT_TRUE(stereo->floatSamples().empty());
}

} // namespace
