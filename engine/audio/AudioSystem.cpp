/*
 * Once a frame, render() reads the listener and every audio source and turns them into backend
 * calls: start, update, pause and stop. Each source has a Mirror, keyed by its audio id, that
 * remembers which voices it was given, and mirror() compares that record with the source's present
 * state to decide what to call. The listener comes first because its position also feeds the blend
 * of partly 2D sources. Mirrors not stamped with the current frame number belong to sources that
 * are gone, so they are silenced and erased before endFrame().
 */
#include "engine/audio/AudioSystem.h"

#include "engine/audio/AudioListener.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Log.h"
#include "engine/scene/Time.h"

#include <algorithm>

namespace eng {

AudioSystem::AudioSystem(std::unique_ptr<AudioBackend> backend) : backend_(std::move(backend)) {
    if (!backend_) backend_ = std::make_unique<NullAudioBackend>();
    install();
}

AudioSystem::~AudioSystem() {
    stopAll();
    Runtime::get().removeSystem(this);
}

void AudioSystem::install(int order) {
    // Removing first keeps the system registered once, however often install() is called.
    Runtime::get().removeSystem(this);
    Runtime::get().addSystem(this, order);
}

void AudioSystem::setBackend(std::unique_ptr<AudioBackend> backend) {
    // Voice ids mean something only to the backend that issued them, so they are stopped there
    // before it is replaced. With the mirrors cleared, the next render() treats playing sources as
    // not yet started.
    stopAll();
    backend_ = backend ? std::move(backend) : std::make_unique<NullAudioBackend>();
}

void AudioSystem::stopAll() {
    for (auto& [id, m] : mirrors_) {
        if (m.clipVoice) backend_->stopVoice(m.clipVoice);
        for (auto& s : m.shots)
            if (s.second) backend_->stopVoice(s.second);
    }
    mirrors_.clear();
}

void AudioSystem::render() {
    ++frame_;
    const float dt = Time::deltaTime();

    AudioListenerParams lp;
    lp.masterVolume = AudioListener::volume();
    if (AudioListener* l = AudioListener::active()) {
        const Transform& t = l->transform();
        lp.position = t.position();
        lp.forward = t.forward();
        lp.up = t.up();
        // Velocity needs an earlier position and a nonzero time step. Moving from x = 2 to x = 3
        // in 0.02 s gives 50 units per second.
        if (hasListenerPosition_ && dt > 0) lp.velocity = (lp.position - lastListenerPosition_) / dt;
        lastListenerPosition_ = lp.position;
        hasListenerPosition_ = true;
        if (!warnedListeners_ && AudioListener::activeCount() > 1) {
            logWarning("Audio: ", AudioListener::activeCount(),
                       " audio listeners are enabled; only the first is heard");
            warnedListeners_ = true;
        }
    } else {
        // Forgetting the position keeps a listener that appears later from getting a huge velocity
        // out of the jump.
        hasListenerPosition_ = false;
    }
    backend_->setListener(lp);

    for (AudioSource* s : AudioSource::all()) {
        Mirror& m = mirrors_[s->audioId_];
        m.seenFrame = frame_;
        mirror(*s, m, lp, dt);
    }
    // Sources destroyed since the last frame: silence what they left behind.
    for (auto it = mirrors_.begin(); it != mirrors_.end();) {
        if (it->second.seenFrame == frame_) {
            ++it;
            continue;
        }
        if (it->second.clipVoice) backend_->stopVoice(it->second.clipVoice);
        for (auto& sh : it->second.shots)
            if (sh.second) backend_->stopVoice(sh.second);
        it = mirrors_.erase(it);
    }
    backend_->endFrame();
}

void AudioSystem::mirror(AudioSource& s, Mirror& m, const AudioListenerParams& listener, float dt) {
    const bool live = s.isActiveAndEnabled() && !s.isDestroyPending();

    AudioVoiceParams p;
    p.gain = s.mute ? 0.0f : std::clamp(s.volume, 0.0f, 1.0f);
    p.pitch = s.pitch();
    p.minDistance = s.minDistance;
    p.maxDistance = s.maxDistance;
    p.rolloff = s.rolloff;
    p.priority = s.priority;
    const float blend = std::clamp(s.spatialBlend, 0.0f, 1.0f);
    if (s.gameObject()) {
        const glm::vec3 pos = s.transform().position();
        glm::vec3 vel(0.0f);
        if (m.hasPosition && dt > 0) vel = (pos - m.lastPosition) / dt;
        m.lastPosition = pos;
        m.hasPosition = true;
        if (blend > 0.0f) {
            // A partly 2D source is drawn toward the listener, which softens both
            // its panning and its fall-off.
            p.relative = false;
            // Listener at x = 0, source at x = 10 and blend 0.5 place the voice at x = 5.
            p.position = listener.position + (pos - listener.position) * blend;
            p.velocity = vel * blend * std::max(0.0f, s.dopplerLevel);
        }
    }

    // The clip.
    const double c = s.clock();
    const bool want = live && s.clipSounding(c);
    // A changed serial means play() was called again, so the clip restarts even if its old voice
    // still sounds. The serial is stored even when startVoice() returns 0, so a refused voice is
    // not requested again every frame.
    if (want && m.clipSerial != s.playSerial_) {
        if (m.clipVoice) backend_->stopVoice(m.clipVoice);
        AudioVoiceParams start = p;
        start.loop = s.loop;
        start.offset = s.time();
        m.clipVoice = backend_->startVoice(s.clip_, start);
        m.clipSerial = s.playSerial_;
        // The new voice starts running; the pause step at the end pauses it if the source is
        // paused.
        m.paused = false;
    } else if (!want && m.clipVoice) {
        backend_->stopVoice(m.clipVoice);
        m.clipVoice = 0;
        m.clipSerial = 0;
    } else if (!want) {
        m.clipSerial = 0;
    } else if (m.clipVoice) {
        AudioVoiceParams upd = p;
        upd.loop = s.loop;
        backend_->updateVoice(m.clipVoice, upd);
    }

    // One-shots: start new ones, update running ones, stop those that ended.
    if (live) s.pruneOneShots();
    std::vector<std::pair<std::uint64_t, VoiceId>> kept;
    kept.reserve(s.oneShots_.size());
    // A source that is not live yields an empty list, so all its running shots fall through to the
    // stop loop below.
    for (const AudioSource::OneShot& shot : live ? s.oneShots_ : std::vector<AudioSource::OneShot>{}) {
        AudioVoiceParams sp = p;
        sp.gain = p.gain * std::max(0.0f, shot.volumeScale);
        auto it = std::find_if(m.shots.begin(), m.shots.end(), [&](auto& e) { return e.first == shot.id; });
        if (it == m.shots.end()) {
            // A shot first seen late starts partway in: clock 2.00 and start 1.97 give an offset
            // of 0.03 s.
            sp.offset = static_cast<float>(std::max(0.0, c - shot.start));
            const VoiceId v = backend_->startVoice(shot.clip, sp);
            // The pause step below acts only on a change, so a shot added while already paused
            // must be paused here.
            if (v && m.paused) backend_->setVoicePaused(v, true);
            kept.emplace_back(shot.id, v);
        } else {
            if (it->second) backend_->updateVoice(it->second, sp);
            kept.push_back(*it);
            // Zero marks the old entry as carried over, after its copy went into kept. Entries
            // that still have an id have ended and are stopped next.
            it->first = 0;
        }
    }
    for (auto& e : m.shots)
        if (e.first != 0 && e.second) backend_->stopVoice(e.second);
    m.shots = std::move(kept);

    // Pause follows the source for everything it plays.
    if (s.isPaused() != m.paused) {
        m.paused = s.isPaused();
        if (m.clipVoice) backend_->setVoicePaused(m.clipVoice, m.paused);
        for (auto& e : m.shots)
            if (e.second) backend_->setVoicePaused(e.second, m.paused);
    }
}

} // namespace eng
