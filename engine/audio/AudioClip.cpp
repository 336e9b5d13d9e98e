/*
 * Turns raw PCM into shared clips and reads it back as float or 16-bit. Both factories pass their
 * input through trimToFrames(), which may alter the samples, channel count and frequency, and only
 * then build the clip, fill one of its two vectors and record count_. frames() and length() go by
 * count_, not by the vectors, so they still hold after releaseSamples() has emptied the storage.
 */
#include "engine/audio/AudioClip.h"

#include "engine/scene/Log.h"

#include <algorithm>
#include <atomic>
#include <cmath>

namespace eng {

namespace {
std::atomic<std::uint64_t> g_nextClipId{1};

// Returns false (after logging) when the shape cannot be used at all.
template <class T>
bool trimToFrames(const std::string& name, std::vector<T>& s, int& channels, int& frequency) {
    if (channels < 1 || channels > 2) {
        logWarning("AudioClip '", name, "': ", channels, " channels not supported; clip left empty");
        s.clear();
        channels = 1;
        return false;
    }
    if (frequency <= 0) {
        logWarning("AudioClip '", name, "': frequency ", frequency, " Hz; clip left empty");
        s.clear();
        frequency = 44100;
        return false;
    }
    // Seven samples in stereo leave a remainder of 1, so six are kept, which is three frames.
    if (s.size() % static_cast<size_t>(channels) != 0) {
        logWarning("AudioClip '", name, "': partial last frame dropped");
        s.resize(s.size() - s.size() % static_cast<size_t>(channels));
    }
    return true;
}
} // namespace

AudioClip::AudioClip(std::string name, int channels, int frequency)
    : name_(std::move(name)), channels_(channels), frequency_(frequency), id_(g_nextClipId++) {}

AudioClipPtr AudioClip::fromFloat(std::string name, std::vector<float> samples, int channels, int frequency) {
    // The result is ignored on purpose of shape: a rejected input still yields a clip, an empty
    // one, and not a null pointer.
    trimToFrames(name, samples, channels, frequency);
    for (float& v : samples)
        if (!std::isfinite(v)) v = 0.0f;
    auto clip = std::make_shared<AudioClip>(std::move(name), channels, frequency);
    clip->floats_ = std::move(samples);
    clip->count_ = clip->floats_.size();
    return clip;
}

AudioClipPtr AudioClip::fromInt16(std::string name, std::vector<std::int16_t> samples, int channels,
                                  int frequency) {
    trimToFrames(name, samples, channels, frequency);
    auto clip = std::make_shared<AudioClip>(std::move(name), channels, frequency);
    clip->ints_ = std::move(samples);
    clip->count_ = clip->ints_.size();
    // float_ starts as true, so it has to be cleared here; sample() and toInt16() pick their
    // vector by it.
    clip->float_ = false;
    return clip;
}

std::size_t AudioClip::frames() const {
    return sampleCount() / static_cast<size_t>(channels_);
}

float AudioClip::length() const {
    return static_cast<float>(frames()) / static_cast<float>(frequency_);
}

float AudioClip::sample(std::size_t i) const {
    if (isFloat()) return i < floats_.size() ? floats_[i] : 0.0f;
    return i < ints_.size() ? static_cast<float>(ints_[i]) / 32768.0f : 0.0f;
}

void AudioClip::releaseSamples() const {
    // Swapping with a temporary gives the memory back, whereas clear() would keep the capacity.
    std::vector<float>().swap(floats_);
    std::vector<std::int16_t>().swap(ints_);
}

std::vector<std::int16_t> AudioClip::toInt16() const {
    if (!isFloat()) return ints_;
    return toInt16(floats_);
}

std::vector<std::int16_t> AudioClip::toInt16(const std::vector<float>& samples) {
    std::vector<std::int16_t> out(samples.size());
    for (size_t i = 0; i < samples.size(); ++i) {
        const float v = std::isfinite(samples[i]) ? samples[i] : 0.0f;
        // Clamping before scaling keeps the value within 16 bits: 1.5 becomes 32767 and -1 becomes
        // -32767, so -32768 is never produced.
        out[i] = static_cast<std::int16_t>(std::lround(std::clamp(v, -1.0f, 1.0f) * 32767.0f));
    }
    return out;
}

} // namespace eng
