/*
 * Checks decoding and playback of the shipped intro clip, and how damaged copies of it are
 * handled. The decoder tests open a file, pull pictures with nextFrame until it returns false,
 * then look at the count, the times and the sound. A fixture writes the damaged copies to a
 * scratch folder and removes it after each test. The player tests extend that fixture with a
 * runtime reset and move time forward by running engine frames.
 */
#include "engine/video/VideoPlayer.h"
#include "engine/audio/AudioSource.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Runtime.h"
#include "engine/video/VideoDecoder.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

const fs::path kClip = fs::path(AUTOSALONE_SOURCE_DIR) / "data" / "intro.mp4";

// Broken copies of the shipped clip in a scratch folder.
class BrokenClips : public ::testing::Test {
  protected:
    void SetUp() override {
        // The process id keeps test programs that run at the same time out of each other's folder.
        dir = fs::temp_directory_path() / ("autosalone-video-" + std::to_string(::getpid()));
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }
    fs::path write(const std::string& name, const std::string& bytes) {
        std::ofstream(dir / name, std::ios::binary) << bytes;
        return dir / name;
    }
    // Stream-buffer iterators copy the raw bytes without skipping whitespace. A clip that can't be
    // opened gives an empty string.
    std::string clipBytes() {
        std::ifstream in(kClip, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
    fs::path dir;
};

} // namespace

TEST(VideoDecoder, ShippedClipHasItsPicturesInOrderAndItsSound) {
    eng::VideoDecoder video;
    ASSERT_TRUE(video.open(kClip)) << video.error();
    EXPECT_EQ(video.width(), 480);
    EXPECT_EQ(video.height(), 270);
    EXPECT_DOUBLE_EQ(video.frameRate(), 24.0);
    EXPECT_NEAR(video.duration(), 5.0, 0.1);
    std::vector<std::uint8_t> rgba;
    // Starting below zero lets a first picture at time 0 pass the strictly-later check.
    double t = 0, last = -1;
    int frames = 0;
    bool lit = false;
    while (video.nextFrame(rgba, t)) {
        ASSERT_EQ(rgba.size(), 480u * 270u * 4u);
        EXPECT_GT(t, last);
        last = t;
        ++frames;
        // The town by day: somewhere in the picture there is more than black.
        for (size_t i = 0; i < rgba.size() && !lit; i += 4)
            lit = rgba[i] + rgba[i + 1] + rgba[i + 2] > 150;
    }
    // The loop stops on any false from nextFrame, so an empty error is what tells a normal end
    // from a failure.
    EXPECT_TRUE(video.error().empty()) << video.error();
    EXPECT_EQ(frames, 120);
    EXPECT_TRUE(lit);
    // 120 pictures at 24 per second start at 0/24 to 119/24, so the last one begins at about 4.958
    // s, not at 5.
    EXPECT_NEAR(last, 119.0 / 24.0, 1e-6);

    ASSERT_TRUE(video.hasAudio());
    eng::AudioClipPtr sound = video.decodeAudio();
    ASSERT_TRUE(sound);
    EXPECT_EQ(sound->channels(), 1);
    EXPECT_EQ(sound->frequency(), 44100);
    EXPECT_NEAR(sound->length(), 5.0f, 0.1f);
}

TEST_F(BrokenClips, AreRefusedWithAReason) {
    const std::string whole = clipBytes();
    // Without real bytes the "cut short" case would just repeat the "empty" one.
    ASSERT_GT(whole.size(), 1000u);
    const struct {
        const char* name;
        fs::path path;
    } cases[] = {
        {"missing", dir / "nothing.mp4"},
        {"empty", write("empty.mp4", "")},
        {"not a video", write("text.mp4", std::string(4096, 'x'))},
        // The index sits at the end of the file: a cut download has none.
        {"cut short", write("cut.mp4", whole.substr(0, whole.size() / 3))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        eng::VideoDecoder video;
        EXPECT_FALSE(video.open(c.path));
        EXPECT_FALSE(video.error().empty());
        std::vector<std::uint8_t> rgba;
        double t = 0;
        EXPECT_FALSE(video.nextFrame(rgba, t));
    }
}

TEST_F(BrokenClips, DamagedPicturesEndThePlaybackWithoutACrash) {
    std::string bytes = clipBytes();
    // Scribble over the middle of the picture data, leaving the index at the end whole.
    for (size_t i = bytes.size() / 4; i < bytes.size() / 2; i += 7)
        bytes[i] = static_cast<char>(bytes[i] ^ 0x5A);
    eng::VideoDecoder video;
    ASSERT_TRUE(video.open(write("scribbled.mp4", bytes)));
    std::vector<std::uint8_t> rgba;
    double t = 0;
    int frames = 0;
    // The cap ends the test even if the decoder never stops handing out pictures.
    while (video.nextFrame(rgba, t) && frames < 1000)
        ++frames;
    EXPECT_LE(frames, 120);
    // The buffer starts empty, so this also demands that it was filled to full picture size at
    // least once.
    EXPECT_EQ(rgba.size(), 480u * 270u * 4u);
}

class VideoPlayerRun : public BrokenClips {
  protected:
    void SetUp() override {
        BrokenClips::SetUp();
        eng::Runtime::reset();
    }
    void TearDown() override {
        // Reverse order of SetUp: the runtime is reset while the scratch files still exist.
        eng::Runtime::reset();
        BrokenClips::TearDown();
    }
};

TEST_F(VideoPlayerRun, PlaysTheClipOnGameTimeWithItsSound) {
    auto* player = eng::GameObject::create("Video")->addComponent<eng::VideoPlayer>();
    player->url = kClip;
    int prepared = 0, failed = 0, ended = 0;
    // The callbacks hold references to local counters, so they are valid only while the test body
    // runs.
    player->prepareCompleted.add(player, 1, [&] { ++prepared; });
    player->errorReceived.add(player, 1, [&] { ++failed; });
    player->loopPointReached.add(player, 1, [&] { ++ended; });
    player->prepare();
    ASSERT_TRUE(player->isPrepared());
    ASSERT_TRUE(player->texture());
    EXPECT_EQ(player->texture()->width(), 480);
    EXPECT_EQ(prepared, 0); // announced on the next frame, after callers have subscribed
    eng::Runtime::get().run(1);
    EXPECT_EQ(prepared, 1);

    player->play();
    auto* sound = player->gameObject()->getComponent<eng::AudioSource>();
    ASSERT_NE(sound, nullptr);
    EXPECT_TRUE(sound->isPlaying());
    eng::Runtime::get().run(60 * 2); // two seconds: about 48 pictures
    EXPECT_TRUE(player->isPlaying());
    // 120 steps make two seconds, or 48 picture intervals; with the picture shown at time 0 that
    // is 49.
    EXPECT_NEAR(static_cast<double>(player->frame()), 49.0, 2.0);
    // Six seconds in total, past the end of the five-second clip.
    eng::Runtime::get().run(60 * 4);
    EXPECT_FALSE(player->isPlaying());
    EXPECT_EQ(player->frame(), 120);
    EXPECT_EQ(ended, 1);
    EXPECT_FALSE(sound->isPlaying());
    EXPECT_EQ(failed, 0);
}

TEST_F(VideoPlayerRun, AMissingClipIsReportedAndNeverPlays) {
    auto* player = eng::GameObject::create("Video")->addComponent<eng::VideoPlayer>();
    player->url = dir / "gone.mp4";
    int prepared = 0, failed = 0;
    player->prepareCompleted.add(player, 1, [&] { ++prepared; });
    player->errorReceived.add(player, 1, [&] { ++failed; });
    player->prepare();
    eng::Runtime::get().run(2);
    EXPECT_TRUE(player->failed());
    EXPECT_EQ(failed, 1);
    EXPECT_EQ(prepared, 0);
    player->play();
    EXPECT_FALSE(player->isPlaying());
}
