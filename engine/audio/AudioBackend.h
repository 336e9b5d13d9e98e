#pragma once
// What the audio system asks of a sound device. A voice is one playing clip;
// the system starts, updates and stops voices to mirror the sources. Backends
// may drop or steal voices (ids of lost voices are simply ignored).
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"

#include <cstdint>
#include <glm/glm.hpp>

namespace eng {

using VoiceId = std::uint64_t; ///< 0 = no voice

struct AudioVoiceParams {
    float gain = 1.0f; ///< source volume × one-shot scale; 0 when muted (master volume is the listener's)
    float pitch = 1.0f;
    bool loop = false;
    bool relative = true; ///< position relative to the listener (2D sounds sit at 0)
    glm::vec3 position{0.0f};
    glm::vec3 velocity{0.0f}; ///< m/s, already scaled by the Doppler level
    float minDistance = 1.0f;
    float maxDistance = 500.0f;
    AudioRolloff rolloff = AudioRolloff::Logarithmic;
    int priority = 128;
    float offset = 0.0f; ///< seconds into the clip at start
};

struct AudioListenerParams {
    glm::vec3 position{0.0f};
    glm::vec3 velocity{0.0f};
    glm::vec3 forward{0.0f, 0.0f, 1.0f};
    glm::vec3 up{0.0f, 1.0f, 0.0f};
    float masterVolume = 1.0f;
};

class AudioBackend {
  public:
    virtual ~AudioBackend() = default;
    virtual const char* name() const = 0;
    /// Starts `clip` with `p`; returns 0 when no voice could be had.
    virtual VoiceId startVoice(const AudioClipPtr& clip, const AudioVoiceParams& p) = 0;
    virtual void updateVoice(VoiceId v, const AudioVoiceParams& p) = 0;
    virtual void setVoicePaused(VoiceId v, bool paused) = 0;
    virtual void stopVoice(VoiceId v) = 0;
    virtual void setListener(const AudioListenerParams& l) = 0;
    /// Once per frame after the updates (housekeeping).
    virtual void endFrame() {}
};

/// Silence: hands out ids and does nothing. The default, and the headless backend.
class NullAudioBackend final : public AudioBackend {
  public:
    const char* name() const override { return "null"; }
    VoiceId startVoice(const AudioClipPtr&, const AudioVoiceParams&) override { return next_++; }
    void updateVoice(VoiceId, const AudioVoiceParams&) override {}
    void setVoicePaused(VoiceId, bool) override {}
    void stopVoice(VoiceId) override {}
    void setListener(const AudioListenerParams&) override {}

  private:
    VoiceId next_ = 1;
};

} // namespace eng
