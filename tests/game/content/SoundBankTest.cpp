/*
 * Measures the samples of the clips in a sound bank: loudness, length, quiet ends, smooth loop
 * points and repeatability. Most checks walk the bank's full list and treat the looping or long
 * clips apart by comparing clip pointers. The scoped trace puts the clip's name into a failure
 * message.
 */
#include "game/content/SoundBank.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>

namespace {

float peak(const eng::AudioClip& c) {
    float m = 0;
    for (size_t i = 0; i < c.sampleCount(); ++i)
        m = std::max(m, std::abs(c.sample(i)));
    return m;
}
float rms(const eng::AudioClip& c) {
    double s = 0;
    for (size_t i = 0; i < c.sampleCount(); ++i)
        s += static_cast<double>(c.sample(i) * c.sample(i));
    // The floor of 1 on the count keeps an empty clip from dividing by zero; its result is 0,
    // which fails the audibility check.
    return static_cast<float>(std::sqrt(s / static_cast<double>(std::max<size_t>(1, c.sampleCount()))));
}

TEST(SoundBankTest, EveryClipIsAudibleUnclippedAndShort) {
    const SoundBank& bank = SoundBank::get();
    for (const auto& c : bank.all()) {
        ASSERT_TRUE(c);
        SCOPED_TRACE(c->name());
        EXPECT_EQ(c->frequency(), SoundBank::kRate);
        EXPECT_GT(rms(*c), 0.01f);
        EXPECT_LE(peak(*c), 0.95f);
        if (c != bank.musicClip && c != bank.nightSoundClip) {
            EXPECT_LE(c->length(), 2.0f);
        }
    }
    EXPECT_GE(bank.musicClip->length(), 20.0f);
    EXPECT_LE(bank.musicClip->length(), 40.0f);
}

TEST(SoundBankTest, OneShotsStartAndEndInSilence) {
    const SoundBank& bank = SoundBank::get();
    // Loops may begin and end mid-wave, so they are left out of the check for silent ends.
    const eng::AudioClipPtr loops[] = {
        bank.musicClip,      bank.nightSoundClip, bank.engineClip, bank.engineIdleClip, bank.engineLowClip,
        bank.engineHighClip, bank.walkClip,       bank.nitroClip,  bank.skidClip,       bank.rollClip};
    for (const auto& c : bank.all()) {
        if (std::find(std::begin(loops), std::end(loops), c) != std::end(loops)) continue;
        SCOPED_TRACE(c->name());
        EXPECT_LT(std::abs(c->sample(0)), 0.01f);
        EXPECT_LT(std::abs(c->sample(c->sampleCount() - 1)), 0.01f);
    }
}

TEST(SoundBankTest, LoopsJoinWithoutAJump) {
    const SoundBank& bank = SoundBank::get();
    for (const auto& c :
         {bank.musicClip, bank.nightSoundClip, bank.engineClip, bank.engineIdleClip, bank.engineLowClip,
          bank.engineHighClip, bank.nitroClip, bank.skidClip, bank.rollClip}) {
        SCOPED_TRACE(c->name());
        // The step across the seam is no larger than the clip's ordinary steps.
        float largest = 0;
        for (size_t i = 1; i < c->sampleCount(); ++i)
            largest = std::max(largest, std::abs(c->sample(i) - c->sample(i - 1)));
        // With a last sample of 0.30 and a first of 0.28 the seam is 0.02, which passes if some
        // neighbouring samples differ by at least 0.02.
        const float seam = std::abs(c->sample(0) - c->sample(c->sampleCount() - 1));
        EXPECT_LE(seam, largest);
    }
}

TEST(SoundBankTest, SameSamplesEveryTime) {
    // Two separately constructed banks, because comparing the shared one with itself would prove
    // nothing. Clips are paired by their position in the list.
    const SoundBank a, b;
    const auto x = a.all(), y = b.all();
    for (size_t i = 0; i < x.size(); ++i) {
        SCOPED_TRACE(x[i]->name());
        ASSERT_FALSE(x[i]->int16Samples().empty());
        EXPECT_EQ(x[i]->int16Samples(), y[i]->int16Samples());
    }
}

} // namespace
