#pragma once
// The scene's sound desk: one source for music, one for effects, and the clips
// the game plays. Everything else plays an effect through SINGLETON.
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/scene/Component.h"

class SoundHandler : public eng::Component {
  public:
    /// The registered instance of the current scene (empty when there is none).
    static eng::Ref<SoundHandler> SINGLETON;

    // Set on the scene component (SoundBank::applyTo).
    eng::AudioClipPtr musicClip;
    eng::AudioClipPtr walkClip; ///< held for others; no operation here plays it
    eng::AudioClipPtr mouseClickClip;
    eng::AudioClipPtr oggettoVendutoClip;
    eng::AudioClipPtr oggettoComperatoClip;
    eng::AudioClipPtr mettiInMagazzinoClip;
    eng::AudioClipPtr nightSoundClip;
    eng::AudioClipPtr messaggioSuccessoClip;
    eng::AudioClipPtr messaggioErroreClip;
    eng::AudioClipPtr messaggioAvvisoClip;
    eng::AudioClipPtr infoRicevutaClip;
    eng::AudioClipPtr esposizioneMacchinaClip;
    eng::AudioClipPtr messaggioRicevutoClip;
    eng::AudioClipPtr winSoundClip;
    eng::AudioClipPtr scrollSoundClip;
    eng::AudioClipPtr jumpSoundClip; ///< played by the player on its own source
    eng::AudioClipPtr fallSoundClip; ///< played by the player on its own source

    /// Effects; made at creation on this object.
    eng::Ref<eng::AudioSource> gameSource;
    /// Music; made at creation on this object.
    eng::Ref<eng::AudioSource> musicSource;

    void awake() override;
    void start() override;
    void update() override;

    // Effects: each draws a new pitch in [0.9, 1.1] for the effects source and
    // plays its clip once over whatever is still sounding there.
    void PlayMouseClip();
    void PlayMessaggioAvvisoClip();
    void PlayEsposizioneMacchinaClip();
    void PlayInfoRicevutaClip();
    void PlayOggettoVendutoClip();
    void PlayOggettoComperatoClip();
    void PlayMettiInMagazzinoClip();
    void PlayMessaggioSuccessoClip();
    void PlayMessaggioErroreClip();
    void PlayWinSoundClip();
    void PlayScrollClip();
    void PlayMessaggioRicevutoClip();

    /// The intro's night ambience in place of the music, at volume 0.5.
    void SetNightToMusicClip();
    /// The music again, at the volume stored in the game record.
    void SetBackMusicClip();
    void SetMusicVolume(float volume);
    void SetGameVolume(float volume);

  private:
    void PlayEffect(const eng::AudioClipPtr& clip);
    /// The record's volumes onto the two sources, once a record exists.
    void ApplyRecordVolumes();
    bool volumesApplied = false;
};
