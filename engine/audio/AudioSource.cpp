/*
 * Works out playback from a clock kept by each source, without asking a device. clock() adds the
 * game time since the last anchor, times the pitch, to the clock value saved at that anchor. The
 * clip and the one-shots store their starts as values of this clock, so a pause or a pitch change
 * reaches them all without touching the starts. Comparing clock minus start with the clip's length
 * tells whether a sound is still going.
 */
#include "engine/audio/AudioSource.h"

#include "engine/scene/Log.h"
#include "engine/scene/Time.h"

#include <algorithm>
#include <cmath>

namespace eng {

namespace {
std::vector<AudioSource*>& registry() {
    static std::vector<AudioSource*> r;
    return r;
}
std::uint64_t g_nextSourceId = 1;
double now() {
    return Time::timeAsDouble();
}
} // namespace

AudioSource::AudioSource() : audioId_(g_nextSourceId++) {
    registryIndex_ = registry().size();
    registry().push_back(this);
    anchorTime_ = now();
}

AudioSource::~AudioSource() {
    auto& r = registry();
    // The last source moves into the freed slot, so its index must be updated too; removal needs
    // no search, but the order of all() is not kept.
    r.back()->registryIndex_ = registryIndex_;
    r[registryIndex_] = r.back();
    r.pop_back();
}

const std::vector<AudioSource*>& AudioSource::all() {
    return registry();
}

double AudioSource::clock() const {
    if (paused_) return anchorClock_;
    // Fixed steps report a time slightly behind the frame's; never run backwards.
    const double elapsed = std::max(0.0, now() - anchorTime_);
    // With 2 s at the anchor, 3 s elapsed and pitch 1.5 this gives 6.5; a negative pitch counts as
    // 0 and holds the clock still.
    return anchorClock_ + elapsed * static_cast<double>(std::max(0.0f, pitch_));
}

void AudioSource::reanchor() {
    // The clock must be read before the anchor time moves, or the time since the old anchor would
    // be lost.
    anchorClock_ = clock();
    anchorTime_ = std::max(anchorTime_, now());
}

void AudioSource::setPitch(float pitch) {
    if (!std::isfinite(pitch)) return;
    // Time so far is banked at the old pitch, so the new one affects only what follows.
    reanchor();
    pitch_ = pitch;
}

void AudioSource::setClip(AudioClipPtr clip) {
    if (clip == clip_) return;
    clip_ = std::move(clip);
    clipActive_ = false;
}

void AudioSource::play() {
    if (!clip_) {
        logWarning("AudioSource on '", name(), "': play() without a clip");
        return;
    }
    if (paused_) unPause();
    clipActive_ = true;
    clipStart_ = clock();
    ++playSerial_;
}

void AudioSource::stop() {
    clipActive_ = false;
    oneShots_.clear();
}

void AudioSource::pause() {
    if (paused_) return;
    // This has to come before the flag, because a paused clock() returns just the saved value.
    reanchor();
    paused_ = true;
}

void AudioSource::unPause() {
    if (!paused_) return;
    paused_ = false;
    // Moving the anchor to the present leaves the paused stretch out of the clock.
    anchorTime_ = now();
}

void AudioSource::playOneShot(AudioClipPtr clip, float volumeScale) {
    if (!clip) {
        logWarning("AudioSource on '", name(), "': playOneShot without a clip");
        return;
    }
    pruneOneShots();
    oneShots_.push_back({nextShotId_++, std::move(clip), volumeScale, clock()});
}

bool AudioSource::clipSounding(double c) const {
    if (!clipActive_ || !clip_) return false;
    return loop || c - clipStart_ < static_cast<double>(clip_->length());
}

void AudioSource::pruneOneShots() {
    const double c = clock();
    std::erase_if(oneShots_,
                  [c](const OneShot& s) { return c - s.start >= static_cast<double>(s.clip->length()); });
}

bool AudioSource::isPlaying() const {
    if (paused_) return false;
    const double c = clock();
    if (clipSounding(c)) return true;
    for (const OneShot& s : oneShots_)
        if (c - s.start < static_cast<double>(s.clip->length())) return true;
    return false;
}

float AudioSource::time() const {
    const double c = clock();
    if (!clipSounding(c)) return 0.0f;
    const double pos = c - clipStart_;
    const double len = clip_->length();
    return static_cast<float>(loop && len > 0 ? std::fmod(pos, len) : pos);
}

void AudioSource::setTime(float seconds) {
    if (!clipActive_ || !clip_ || !std::isfinite(seconds)) return;
    seconds = std::clamp(seconds, 0.0f, clip_->length());
    // At clock 10, seeking to 4 s puts the start at 6, so time() then reads 4.
    clipStart_ = clock() - static_cast<double>(seconds);
    ++playSerial_; // the backend restarts the voice at the new offset
}

void AudioSource::onEnable() {
    if (playOnAwake && clip_) play();
}

void AudioSource::onDisable() {
    stop();
}

} // namespace eng
