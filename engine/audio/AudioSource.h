#pragma once
// A playing sound attached to an object. The model runs on game time alone:
// whether the clip is still sounding is worked out from its length, the pitch
// and the elapsed game time, so headless runs see the same playback as a
// device would. The audio system mirrors sources to a backend each frame.
#include "engine/audio/AudioClip.h"
#include "engine/scene/Component.h"

#include <cstdint>
#include <vector>

namespace eng {

/// How volume falls with distance between minDistance and maxDistance.
enum class AudioRolloff { Logarithmic, Linear, Custom };

class AudioSource : public Component {
  public:
    AudioSource();
    ~AudioSource() override;

    // Plain settings, read by the audio system each frame.
    float volume = 1.0f; ///< 0..1
    bool loop = false;
    bool mute = false;
    bool playOnAwake = true;    ///< plays the clip whenever the source becomes enabled
    float spatialBlend = 0.0f;  ///< 0 = flat 2D, 1 = fully positioned in 3D
    float minDistance = 1.0f;   ///< metres of full volume
    float maxDistance = 500.0f; ///< metres beyond which the volume stops falling
    AudioRolloff rolloff = AudioRolloff::Logarithmic;
    float dopplerLevel = 1.0f;
    int priority = 128; ///< 0 most important, 256 least; decides who loses a voice

    const AudioClipPtr& clip() const { return clip_; }
    /// Changing the clip stops what the source is playing (one-shots go on).
    void setClip(AudioClipPtr clip);
    float pitch() const { return pitch_; }
    /// Applies at once to everything playing on the source, one-shots included.
    void setPitch(float pitch);

    /// Plays the clip from its start (restarting it if it was playing).
    void play();
    /// Stops the clip and every one-shot.
    void stop();
    /// Freezes the clip and one-shots where they are; play() or unPause() go on.
    void pause();
    void unPause();
    bool isPaused() const { return paused_; }
    /// Plays `clip` once over whatever is playing; the source's volume and pitch apply.
    void playOneShot(AudioClipPtr clip, float volumeScale = 1.0f);

    /// True while the clip or any one-shot is sounding (false while paused).
    bool isPlaying() const;
    /// Playback position of the clip in seconds (0 when stopped).
    float time() const;
    void setTime(float seconds);

    void onEnable() override;
    void onDisable() override;

    /// Every AudioSource alive, enabled or not (for the audio system).
    static const std::vector<AudioSource*>& all();

  private:
    friend class AudioSystem;
    struct OneShot {
        std::uint64_t id;
        AudioClipPtr clip;
        float volumeScale;
        double start; // source clock at its start
    };
    // The source clock counts clip seconds: game seconds times the pitch.
    double clock() const;
    void reanchor();
    bool clipSounding(double now) const;
    void pruneOneShots();

    AudioClipPtr clip_;
    float pitch_ = 1.0f;
    bool paused_ = false;
    bool clipActive_ = false;
    double clipStart_ = 0;
    double anchorTime_ = 0;
    double anchorClock_ = 0;
    std::uint64_t playSerial_ = 0; // bumped by every play(): a new start for the backend
    std::uint64_t nextShotId_ = 1;
    std::vector<OneShot> oneShots_;
    std::uint64_t audioId_;
    size_t registryIndex_ = 0;
};

} // namespace eng
