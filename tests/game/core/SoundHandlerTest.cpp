/*
 * Runs a SoundHandler in the engine's frame loop and checks what its two sources play: musicSource
 * for the looping track and gameSource for the effects. make() adds the component and hands it the
 * clips, and each test lets a frame pass before it touches the sources. Volumes come from
 * DataHandler::data when there is a record. That record and the runtime are static, so the fixture
 * clears both before and after each test.
 */
#include "game/core/SoundHandler.h"
#include "engine/audio/AudioSource.h"
#include "engine/math/Random.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Runtime.h"
#include "game/content/SoundBank.h"
#include "game/core/DataHandler.h"

#include <gtest/gtest.h>

namespace {

class SoundHandlerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        eng::Runtime::reset();
        DataHandler::data.reset();
    }
    void TearDown() override {
        eng::Runtime::reset();
        DataHandler::data.reset();
    }
    SoundHandler* make() {
        auto* h = eng::GameObject::create("Sound")->addComponent<SoundHandler>();
        SoundBank::get().applyTo(*h);
        return h;
    }
    // The step is fixed at a sixtieth of a second, so 60 frames are one second of sound however
    // long the test takes.
    void frames(int n) { eng::Runtime::get().run(n, 1.0 / 60.0); }
};

TEST_F(SoundHandlerTest, MusicLoopsFromSceneStart) {
    SoundHandler* h = make();
    frames(1);
    ASSERT_TRUE(h->musicSource);
    EXPECT_EQ(h->musicSource->clip(), h->musicClip);
    EXPECT_TRUE(h->musicSource->loop);
    // Two seconds beyond the clip's end, where a track that did not loop would have stopped.
    frames(static_cast<int>(h->musicClip->length() * 60) + 120); // past one full length
    EXPECT_TRUE(h->musicSource->isPlaying());
    EXPECT_EQ(h->gameSource->clip(), nullptr);
}

TEST_F(SoundHandlerTest, SecondHandlerDestroysItsObjectAndTheFirstKeepsPlaying) {
    SoundHandler* first = make();
    frames(1);
    auto* secondObject = eng::GameObject::create("Sound2");
    // The reference reads as empty once its object is destroyed, which the plain pointer cannot
    // show.
    eng::Ref<eng::GameObject> second = secondObject;
    SoundBank::get().applyTo(*secondObject->addComponent<SoundHandler>());
    frames(1);
    EXPECT_FALSE(second);
    EXPECT_EQ(SoundHandler::SINGLETON.get(), first);
    EXPECT_TRUE(first->musicSource->isPlaying());
}

TEST_F(SoundHandlerTest, EffectsOverlapAndDrawPitchInRange) {
    eng::Random::seed(7);
    SoundHandler* h = make();
    frames(1);
    float lo = 2, hi = 0;
    // No frame passes here, so all clicks pile up on the source. With even draws over 0.9 to 1.1,
    // each outer 0.01 gets about one in twenty, so 2000 are ample to reach both ends.
    for (int i = 0; i < 2000; ++i) {
        h->PlayMouseClip();
        const float p = h->gameSource->pitch();
        lo = std::min(lo, p);
        hi = std::max(hi, p);
    }
    EXPECT_GE(lo, 0.9f);
    EXPECT_LE(hi, 1.1f);
    EXPECT_LT(lo, 0.91f); // the whole range is used
    EXPECT_GT(hi, 1.09f);

    // Starts again with a silent source; the clicks above would otherwise still be sounding.
    eng::Runtime::reset();
    h = make();
    frames(1);
    h->PlayWinSoundClip();
    frames(30); // half a second into the fanfare
    // If a new effect replaced the running one, the source would be silent once this short click
    // ended.
    h->PlayMouseClip();
    frames(12); // the click has ended, the fanfare has not
    EXPECT_TRUE(h->gameSource->isPlaying());
}

TEST_F(SoundHandlerTest, NightClipThenBackToStoredMusicVolume) {
    DataHandler::data = std::make_unique<GameData>();
    DataHandler::data->musicVolume = 0.3f;
    DataHandler::data->gameVolume = 0.7f;
    SoundHandler* h = make();
    frames(1);
    EXPECT_FLOAT_EQ(h->gameSource->volume, 0.7f);
    h->SetMusicVolume(0.9f);
    h->SetNightToMusicClip();
    EXPECT_FLOAT_EQ(h->musicSource->volume, 0.5f);
    EXPECT_EQ(h->musicSource->clip(), h->nightSoundClip);
    EXPECT_TRUE(h->musicSource->loop); // the looping flag is left alone
    EXPECT_TRUE(h->musicSource->isPlaying());
    h->SetBackMusicClip();
    // The volume comes from the record, 0.3, and not from the 0.9 set before the night.
    EXPECT_FLOAT_EQ(h->musicSource->volume, 0.3f);
    EXPECT_EQ(h->musicSource->clip(), h->musicClip);
    EXPECT_TRUE(h->musicSource->isPlaying());
    h->SetGameVolume(0.2f);
    EXPECT_FLOAT_EQ(h->gameSource->volume, 0.2f);
}

TEST_F(SoundHandlerTest, EveryEffectPlaysItsOwnClip) {
    SoundHandler* h = make();
    frames(1);
    using Op = void (SoundHandler::*)();
    const std::pair<Op, eng::AudioClipPtr SoundHandler::*> ops[] = {
        {&SoundHandler::PlayMouseClip, &SoundHandler::mouseClickClip},
        {&SoundHandler::PlayMessaggioAvvisoClip, &SoundHandler::messaggioAvvisoClip},
        {&SoundHandler::PlayEsposizioneMacchinaClip, &SoundHandler::esposizioneMacchinaClip},
        {&SoundHandler::PlayInfoRicevutaClip, &SoundHandler::infoRicevutaClip},
        {&SoundHandler::PlayOggettoVendutoClip, &SoundHandler::oggettoVendutoClip},
        {&SoundHandler::PlayOggettoComperatoClip, &SoundHandler::oggettoComperatoClip},
        {&SoundHandler::PlayMettiInMagazzinoClip, &SoundHandler::mettiInMagazzinoClip},
        {&SoundHandler::PlayMessaggioSuccessoClip, &SoundHandler::messaggioSuccessoClip},
        {&SoundHandler::PlayMessaggioErroreClip, &SoundHandler::messaggioErroreClip},
        {&SoundHandler::PlayWinSoundClip, &SoundHandler::winSoundClip},
        {&SoundHandler::PlayScrollClip, &SoundHandler::scrollSoundClip},
        {&SoundHandler::PlayMessaggioRicevutoClip, &SoundHandler::messaggioRicevutoClip},
    };
    for (auto [op, field] : ops) {
        SCOPED_TRACE((h->*field)->name());
        h->gameSource->stop();
        (h->*op)();
        EXPECT_TRUE(h->gameSource->isPlaying());
        // Only this clip was given: it ends after its own length at the drawn pitch.
        const float seconds = (h->*field)->length() / h->gameSource->pitch();
        // A one-second clip at pitch 0.9 lasts 1.11 seconds, or 66.7 frames; the cast cuts that to
        // 66 and the two extra frames carry it past the end.
        frames(static_cast<int>(seconds * 60) + 2);
        EXPECT_FALSE(h->gameSource->isPlaying());
    }
}

TEST_F(SoundHandlerTest, SilentWithoutClipsOrRecord) {
    // No clips were applied and there is no record, so these calls must cope with empty clips.
    auto* h = eng::GameObject::create("Bare")->addComponent<SoundHandler>();
    frames(1);
    h->PlayMouseClip();
    h->SetBackMusicClip();
    h->SetNightToMusicClip();
    EXPECT_FALSE(h->gameSource->isPlaying());
    EXPECT_FALSE(h->musicSource->isPlaying());
}

} // namespace

TEST_F(SoundHandlerTest, RecordVolumesApplyOnceTheRecordIsRead) {
    // The loading screen's sound desk exists before the save store has read the
    // record; the stored volumes must still reach its sources.
    SoundHandler* h = make();
    frames(2);
    ASSERT_TRUE(h->musicSource);
    const float before = h->musicSource->volume;
    DataHandler::data = std::make_unique<GameData>();
    DataHandler::data->musicVolume = 0.7f;
    DataHandler::data->gameVolume = 0.3f;
    // If the starting volume were already 0.7, the check below would pass without the record being
    // applied.
    ASSERT_NE(before, 0.7f);
    frames(1);
    EXPECT_FLOAT_EQ(h->musicSource->volume, 0.7f);
    EXPECT_FLOAT_EQ(h->gameSource->volume, 0.3f);

    h->SetMusicVolume(0.1f); // the slider wins from then on
    // Several frames, to show that the record is not applied again over the slider's value.
    frames(5);
    EXPECT_FLOAT_EQ(h->musicSource->volume, 0.1f);
}
