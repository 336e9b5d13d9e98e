#pragma once
// A sound in memory: interleaved PCM samples, float or 16-bit, made once and
// shared read-only by every source that plays it.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace eng {

class AudioClip;
/// Clips are shared: a source keeps the clip alive while it may play it.
using AudioClipPtr = std::shared_ptr<const AudioClip>;

class AudioClip {
  public:
    /// Samples are interleaved by channel; frequency in Hz. Bad shapes (no
    /// channels, a partial frame) are trimmed and logged, never kept.
    static AudioClipPtr fromFloat(std::string name, std::vector<float> samples, int channels, int frequency);
    static AudioClipPtr fromInt16(std::string name, std::vector<std::int16_t> samples, int channels,
                                  int frequency);

    const std::string& name() const { return name_; }
    int channels() const { return channels_; }
    int frequency() const { return frequency_; }
    /// Sample frames (one value per channel each).
    std::size_t frames() const;
    /// Duration in seconds at pitch 1.
    float length() const;
    bool isFloat() const { return float_; }
    const std::vector<float>& floatSamples() const { return floats_; }
    const std::vector<std::int16_t>& int16Samples() const { return ints_; }
    /// The samples as 16-bit, converting (with clamping) when stored as float.
    std::vector<std::int16_t> toInt16() const;
    /// The same conversion for samples not yet in a clip: a sound that is only ever
    /// played can be kept at half the size and still reach the device unchanged.
    static std::vector<std::int16_t> toInt16(const std::vector<float>& samples);
    /// Sample i as a float in [-1, 1], whichever the storage.
    float sample(std::size_t i) const;
    std::size_t sampleCount() const { return count_; }
    /// For a backend that has copied the samples into the sound device: frees them here.
    /// Name, shape and length stay; the samples read as silence (and empty) from then on.
    void releaseSamples() const;
    /// Unique per clip in the process; backends key their buffers by it.
    std::uint64_t id() const { return id_; }

    AudioClip(std::string name, int channels, int frequency);

  private:
    std::string name_;
    int channels_ = 1;
    int frequency_ = 44100;
    mutable std::vector<float> floats_;
    mutable std::vector<std::int16_t> ints_;
    std::size_t count_ = 0;
    bool float_ = true;
    std::uint64_t id_ = 0;
};

} // namespace eng
