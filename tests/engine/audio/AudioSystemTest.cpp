/*
 * Checks that the audio system turns the state of the scene's sources into calls on a backend.
 * Sources are only changed through their own methods and fields; the calls appear once a frame has
 * run, which is why each change is followed by frames() before the log is read. A recording
 * backend stands in for the device and keeps the calls as text, with the newest parameters per
 * voice beside them. The last test runs the same system on the OpenAL backend and expects no
 * warnings.
 */
#include "engine/audio/AudioSystem.h"
#include "engine/audio/AudioListener.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/al/OpenALBackend.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Log.h"
#include "engine/scene/Prefab.h"
#include "engine/scene/Runtime.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace eng;

namespace {

// Writes down every call, one line each, and remembers the latest parameters per voice.
class RecordingBackend final : public AudioBackend {
  public:
    // Holds starts, pauses, resumes and stops in order. Parameter and listener updates are left
    // out, so frames that merely update a voice do not lengthen it.
    std::vector<std::string> calls;
    // Entries stay after a voice stops, so its final parameters can still be read.
    std::vector<std::pair<VoiceId, AudioVoiceParams>> last;
    AudioListenerParams listener;
    // Ids count up from 1 and are not reused, so "start hum 3" also says that it was the third
    // start.
    VoiceId next = 1;
    const char* name() const override { return "recording"; }
    VoiceId startVoice(const AudioClipPtr& clip, const AudioVoiceParams& p) override {
        calls.push_back("start " + clip->name() + " " + std::to_string(next));
        last.emplace_back(next, p);
        return next++;
    }
    void updateVoice(VoiceId v, const AudioVoiceParams& p) override {
        for (auto& e : last)
            if (e.first == v) e.second = p;
    }
    void setVoicePaused(VoiceId v, bool paused) override {
        calls.push_back((paused ? "pause " : "resume ") + std::to_string(v));
    }
    void stopVoice(VoiceId v) override { calls.push_back("stop " + std::to_string(v)); }
    void setListener(const AudioListenerParams& l) override { listener = l; }
    // The reference points into last, and a later startVoice may move the entries; do not hold it
    // across a new start.
    const AudioVoiceParams& params(VoiceId v) const {
        for (auto& e : last)
            if (e.first == v) return e.second;
        // Static so that the reference returned for an unknown voice outlives the call.
        static AudioVoiceParams none;
        return none;
    }
};

AudioClipPtr clip(const char* name, float seconds) {
    return AudioClip::fromFloat(name, std::vector<float>(static_cast<size_t>(seconds * 1000), 0.1f), 1, 1000);
}

class AudioSystemTest : public ::testing::Test {
  protected:
    void SetUp() override {
        Runtime::reset();
        auto b = std::make_unique<RecordingBackend>();
        // Taken before the move, since the system owns the backend from then on. The pointer is
        // good only until system.reset().
        rec = b.get();
        system = std::make_unique<AudioSystem>(std::move(b));
    }
    void TearDown() override {
        // The scene goes first, while the system and its backend still exist; the OpenAL test
        // below keeps the same order.
        Runtime::reset();
        system.reset();
    }
    void frames(int n) { Runtime::get().run(n, 0.01); }
    RecordingBackend* rec = nullptr;
    std::unique_ptr<AudioSystem> system;
};

TEST_F(AudioSystemTest, MirrorsStartsEndsAndRestarts) {
    auto* s = GameObject::create("s")->addComponent<AudioSource>();
    s->setClip(clip("hum", 0.5f));
    s->play();
    frames(1);
    ASSERT_EQ(rec->calls, (std::vector<std::string>{"start hum 1"}));
    frames(60); // past the end: the voice is stopped once
    EXPECT_EQ(rec->calls.back(), "stop 1");
    const size_t n = rec->calls.size();
    // The source is still there but silent, and its stop must not be sent again on each frame.
    frames(5);
    EXPECT_EQ(rec->calls.size(), n);
    s->play();
    s->play(); // two plays in one frame make one new voice
    frames(1);
    // The id shows that one voice was made: a second start would have been logged as 3.
    EXPECT_EQ(rec->calls.back(), "start hum 2");
    s->play(); // a restart replaces the voice
    frames(1);
    // The old voice is stopped before its replacement starts, so the two do not sound together.
    EXPECT_EQ(rec->calls[rec->calls.size() - 2], "stop 2");
    EXPECT_EQ(rec->calls.back(), "start hum 3");
}

TEST_F(AudioSystemTest, OneShotsGetTheirOwnVoicesAndPauseFollows) {
    auto* s = GameObject::create("s")->addComponent<AudioSource>();
    s->volume = 0.5f;
    s->playOneShot(clip("a", 1.0f), 0.5f);
    frames(1);
    s->playOneShot(clip("b", 1.0f));
    frames(1);
    EXPECT_EQ(rec->calls, (std::vector<std::string>{"start a 1", "start b 2"}));
    // Gain is the source volume times the shot's own scale: 0.5 × 0.5 = 0.25. The second shot
    // gives no scale and gets the plain 0.5.
    EXPECT_FLOAT_EQ(rec->params(1).gain, 0.25f);
    EXPECT_FLOAT_EQ(rec->params(2).gain, 0.5f);
    s->pause();
    frames(1);
    // One pause per voice, in the order they started; entries 0 and 1 are the two starts.
    EXPECT_EQ(rec->calls[2], "pause 1");
    EXPECT_EQ(rec->calls[3], "pause 2");
    s->stop();
    frames(1);
    EXPECT_EQ(rec->calls.back(), "stop 2");
}

TEST_F(AudioSystemTest, PositionsVelocityMuteAndDestroy) {
    auto* lo = GameObject::create("ears");
    lo->addComponent<AudioListener>();
    lo->transform().setPosition({0, 0, 0});
    auto* go = GameObject::create("car");
    auto* s = go->addComponent<AudioSource>();
    s->spatialBlend = 1.0f;
    s->dopplerLevel = 2.0f;
    s->setClip(clip("engine", 1.0f));
    s->loop = true;
    s->play();
    // This frame gives the system a first position at the origin, from which the next frame's
    // movement is measured.
    frames(1);
    go->transform().setPosition({1, 0, 0}); // 1 m in one 0.01 s frame
    frames(1);
    // Safe to keep as a reference here, because no other voice starts while it is in use.
    const AudioVoiceParams& p = rec->params(1);
    EXPECT_FALSE(p.relative);
    EXPECT_NEAR(p.position.x, 1.0f, 1e-5);
    EXPECT_NEAR(p.velocity.x, 200.0f, 1e-2); // 100 m/s × Doppler level 2
    EXPECT_TRUE(p.loop);
    s->mute = true;
    s->setPitch(1.5f);
    frames(1);
    // Muting sends a gain of 0 and the voice goes on receiving updates, as the new pitch shows.
    EXPECT_EQ(rec->params(1).gain, 0.0f);
    EXPECT_FLOAT_EQ(rec->params(1).pitch, 1.5f);
    destroy(go);
    frames(2);
    EXPECT_EQ(rec->calls.back(), "stop 1");
}

TEST_F(AudioSystemTest, FlatSourceSitsOnTheListenerAndMasterVolumeGoesToListener) {
    auto* s = GameObject::create("ui")->addComponent<AudioSource>();
    s->transform().setPosition({50, 0, 0});
    s->playOneShot(clip("click", 0.1f));
    AudioListener::setVolume(0.3f);
    frames(1);
    EXPECT_TRUE(rec->params(1).relative);
    // The object stands at x = 50, but without spatial blend the voice is placed at zero relative
    // to the listener.
    EXPECT_EQ(rec->params(1).position, glm::vec3(0.0f));
    EXPECT_FLOAT_EQ(rec->listener.masterVolume, 0.3f);
    // The volume is set on the class, not on an object, so it would carry over into later tests.
    AudioListener::setVolume(1.0f);
}

// Runs against the real library; the test runner selects OpenAL Soft's silent null driver.
TEST(OpenALBackendTest, NullDevicePlaysAndStepsWithoutErrors) {
    Runtime::reset();
    std::vector<std::string> warnings;
    // The sink writes to a local vector, so it has to be removed before this test returns.
    setLogSink([&](LogLevel level, std::string_view text) {
        if (level != LogLevel::Info) warnings.emplace_back(text);
    });
    {
        // The inner scope destroys the system and backend while the sink is still set, so warnings
        // from shutting down are caught too.
        auto backend = createOpenALBackend();
        EXPECT_STREQ(backend->name(), "OpenAL");
        AudioSystem system(std::move(backend));
        GameObject::create("ears")->addComponent<AudioListener>();
        auto* go = GameObject::create("s");
        auto* s = go->addComponent<AudioSource>();
        s->spatialBlend = 1.0f;
        s->setClip(clip("tone", 0.2f));
        s->play();
        std::vector<AudioClipPtr> shots;
        for (int i = 0; i < 40; ++i)
            shots.push_back(clip("shot", 0.05f)); // more than the voice pool
        // All shots and the clip are requested within one frame, 41 sounds in total.
        for (auto& c : shots)
            s->playOneShot(c);
        // Half a second of frames: the source moves 1 m per frame and its pitch climbs from 1.0 to
        // 2.45, while the 0.05 s shots and the 0.2 s tone run out.
        for (int i = 0; i < 30; ++i) {
            go->transform().setPosition({static_cast<float>(i), 0, 2});
            s->setPitch(1.0f + 0.05f * static_cast<float>(i));
            Runtime::get().step(1.0 / 60.0);
        }
        s->pause();
        Runtime::get().step(1.0 / 60.0);
        Runtime::reset();
    }
    setLogSink(nullptr);
    // The message is built only on failure, so front() is not called on an empty vector.
    EXPECT_TRUE(warnings.empty()) << warnings.front();
}

} // namespace
