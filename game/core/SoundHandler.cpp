/*
 * Plays music and effects through two audio sources that awake adds to this component's own
 * object. The first live instance becomes SINGLETON, and a later one destroys its object. Volumes
 * come from the game record, which update keeps looking for until it exists; start begins the
 * looping music without waiting for it.
 */
#include "game/core/SoundHandler.h"

#include "engine/math/Random.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Prefab.h"
#include "game/core/DataHandler.h"

eng::Ref<SoundHandler> SoundHandler::SINGLETON;

void SoundHandler::awake() {
    // A duplicate leaves before it gets any sources, so the null tests in the other methods turn
    // its calls into no-ops.
    if (SINGLETON && SINGLETON.get() != this) {
        eng::destroy(gameObject());
        return;
    }
    SINGLETON = this;
    gameSource = gameObject()->addComponent<eng::AudioSource>();
    musicSource = gameObject()->addComponent<eng::AudioSource>();
    // Each scene makes fresh sources; they take the record's volumes as soon as
    // there is a record (at once in later scenes, on the loading screen once the
    // save store has read it).
    ApplyRecordVolumes();
}

void SoundHandler::update() {
    if (!volumesApplied) ApplyRecordVolumes();
}

// Waits for the record and both sources, so the two volumes are set together. The flag then stops
// update from overwriting volumes changed later.
void SoundHandler::ApplyRecordVolumes() {
    if (!DataHandler::data || !gameSource || !musicSource) return;
    gameSource->volume = DataHandler::data->gameVolume;
    musicSource->volume = DataHandler::data->musicVolume;
    volumesApplied = true;
}

void SoundHandler::start() {
    if (SINGLETON.get() != this || !musicSource) return;
    musicSource->setClip(musicClip);
    musicSource->loop = true;
    if (musicClip) musicSource->play();
}

// A null clip plays nothing but still redraws the pitch.
void SoundHandler::PlayEffect(const eng::AudioClipPtr& clip) {
    if (!gameSource) return;
    gameSource->setPitch(eng::Random::range(0.9f, 1.1f));
    if (clip) gameSource->playOneShot(clip);
}

void SoundHandler::PlayMouseClip() {
    PlayEffect(mouseClickClip);
}
void SoundHandler::PlayMessaggioAvvisoClip() {
    PlayEffect(messaggioAvvisoClip);
}
void SoundHandler::PlayEsposizioneMacchinaClip() {
    PlayEffect(esposizioneMacchinaClip);
}
void SoundHandler::PlayInfoRicevutaClip() {
    PlayEffect(infoRicevutaClip);
}
void SoundHandler::PlayOggettoVendutoClip() {
    PlayEffect(oggettoVendutoClip);
}
void SoundHandler::PlayOggettoComperatoClip() {
    PlayEffect(oggettoComperatoClip);
}
void SoundHandler::PlayMettiInMagazzinoClip() {
    PlayEffect(mettiInMagazzinoClip);
}
void SoundHandler::PlayMessaggioSuccessoClip() {
    PlayEffect(messaggioSuccessoClip);
}
void SoundHandler::PlayMessaggioErroreClip() {
    PlayEffect(messaggioErroreClip);
}
void SoundHandler::PlayWinSoundClip() {
    PlayEffect(winSoundClip);
}
void SoundHandler::PlayScrollClip() {
    PlayEffect(scrollSoundClip);
}
void SoundHandler::PlayMessaggioRicevutoClip() {
    PlayEffect(messaggioRicevutoClip);
}

void SoundHandler::SetNightToMusicClip() {
    if (!musicSource) return;
    musicSource->setClip(nightSoundClip);
    // Set on the source alone; the record keeps its own music volume, which SetBackMusicClip reads
    // back.
    musicSource->volume = 0.5f;
    if (nightSoundClip) musicSource->play();
}

void SoundHandler::SetBackMusicClip() {
    if (!musicSource) return;
    // Without a record the source keeps its current volume, which is 0.5 after the night clip.
    if (DataHandler::data) musicSource->volume = DataHandler::data->musicVolume;
    musicSource->setClip(musicClip);
    if (musicClip) musicSource->play();
}

// Changes the source and not the record, so SetBackMusicClip returns to the stored value unless
// the caller updates that too.
void SoundHandler::SetMusicVolume(float volume) {
    if (musicSource) musicSource->volume = volume;
}

void SoundHandler::SetGameVolume(float volume) {
    if (gameSource) gameSource->volume = volume;
}
