#pragma once
// Every sound of the game, synthesized in memory at start-up (no sound files
// ship with the game). Deterministic: the noise comes from a fixed seed, so the
// same build always makes the same samples.
#include "engine/audio/AudioClip.h"

#include <string>
#include <vector>

class SoundHandler;

class SoundBank {
  public:
    /// The bank, made on first use and kept for the run (waits for a bank being
    /// made in the background).
    static const SoundBank& get();
    /// Starts making the bank on a worker thread, so a start-up does not wait for
    /// it while the window opens; get() takes it from there. Once, before any get().
    static void prepareInBackground();
    /// Makes every clip now (what get() does once).
    SoundBank();

    /// Sample rate of every clip, Hz.
    static constexpr int kRate = 22050;

    // The sound component's clips.
    eng::AudioClipPtr musicClip; ///< looping background music, about 30 s
    eng::AudioClipPtr walkClip;  ///< two footsteps, loops while walking
    eng::AudioClipPtr mouseClickClip;
    eng::AudioClipPtr oggettoVendutoClip;   ///< coins
    eng::AudioClipPtr oggettoComperatoClip; ///< cash register
    eng::AudioClipPtr mettiInMagazzinoClip;
    eng::AudioClipPtr nightSoundClip; ///< looping crickets and wind
    eng::AudioClipPtr messaggioSuccessoClip;
    eng::AudioClipPtr messaggioErroreClip;
    eng::AudioClipPtr messaggioAvvisoClip;
    eng::AudioClipPtr infoRicevutaClip;
    eng::AudioClipPtr esposizioneMacchinaClip;
    eng::AudioClipPtr messaggioRicevutoClip;
    eng::AudioClipPtr winSoundClip; ///< fanfare
    eng::AudioClipPtr scrollSoundClip;
    eng::AudioClipPtr jumpSoundClip;
    eng::AudioClipPtr fallSoundClip; ///< landing thud

    // Vehicles and the reward wheel.
    eng::AudioClipPtr engineClip; ///< 1 s seamless loop; meant to be pitched from 1 up
    /// The three layers of a car's engine, 1 s seamless loops: idle stays at pitch 1,
    /// low and high are pitched with the revs.
    eng::AudioClipPtr engineIdleClip;
    eng::AudioClipPtr engineLowClip;
    eng::AudioClipPtr engineHighClip;
    eng::AudioClipPtr crashClip;
    eng::AudioClipPtr carDoorClip;
    eng::AudioClipPtr gearShiftClip;
    eng::AudioClipPtr nitroClip; ///< looping hiss
    eng::AudioClipPtr skidClip;  ///< looping tyre squeal
    eng::AudioClipPtr rollClip;  ///< looping tyre rumble
    eng::AudioClipPtr tickClip;  ///< reward wheel tick

    /// Every clip above, with its name.
    std::vector<eng::AudioClipPtr> all() const;
    /// Hands the sound component its clips.
    void applyTo(SoundHandler& handler) const;
    /// Wall-clock milliseconds the constructor took.
    double synthesisMilliseconds = 0;
};
