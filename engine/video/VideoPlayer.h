#pragma once
// Plays a video file into a texture, on game time, with its sound through an
// AudioSource on the same object. Preparing opens the file and shows the first
// picture; a missing or broken file is logged and reported, never thrown.
#include "engine/audio/AudioClip.h"
#include "engine/render/Texture.h"
#include "engine/scene/Component.h"
#include "engine/scene/Event.h"
#include "engine/video/VideoDecoder.h"

#include <filesystem>
#include <memory>

namespace eng {

class AudioSource;

class VideoPlayer : public Component {
  public:
    std::filesystem::path url;

    /// Opens `url`. On the next frame either prepareCompleted (playable) or
    /// errorReceived (missing, not a video) is raised.
    void prepare();
    bool isPrepared() const { return prepared_; }
    /// The file could not be played; the error is in the log.
    bool failed() const { return failed_; }

    /// Starts (preparing first when needed) from the current time.
    void play();
    /// Stops and rewinds; the texture keeps the last picture.
    void stop();
    bool isPlaying() const { return playing_; }
    /// Seconds played since the start.
    double time() const { return time_; }
    /// Pictures shown so far.
    long frame() const { return frame_; }

    /// The pictures land here (RGBA, top row first); null until prepared.
    const std::shared_ptr<Texture>& texture() const { return texture_; }

    Event<> prepareCompleted;
    Event<> errorReceived;
    /// The last picture has been shown.
    Event<> loopPointReached;

    void awake() override;
    void update() override;

  private:
    bool decodeNext();
    void fail(const std::string& why);

    VideoDecoder decoder_;
    std::shared_ptr<Texture> texture_;
    AudioClipPtr sound_;
    Ref<AudioSource> audio_;
    std::vector<std::uint8_t> pending_;
    double pendingTime_ = 0;
    bool hasPending_ = false;
    bool prepared_ = false;
    bool failed_ = false;
    bool announce_ = false; // raise the prepare outcome on the next frame
    bool playing_ = false;
    bool rewind_ = false;
    double time_ = 0;
    long frame_ = 0;
};

} // namespace eng
