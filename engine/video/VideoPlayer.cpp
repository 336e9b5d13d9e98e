#include "engine/video/VideoPlayer.h"

#include "engine/audio/AudioSource.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Log.h"
#include "engine/scene/Time.h"

namespace eng {

void VideoPlayer::fail(const std::string& why) {
    logError("video: ", why);
    failed_ = true;
    prepared_ = false;
    playing_ = false;
    announce_ = true;
    decoder_.close();
}

void VideoPlayer::awake() {
    // A player is made ahead of its video (the intro's starts seconds later).
    VideoDecoder::loadLibrariesAhead();
}

void VideoPlayer::prepare() {
    prepared_ = failed_ = playing_ = hasPending_ = false;
    time_ = 0;
    frame_ = 0;
    if (!decoder_.open(url)) {
        fail(decoder_.error());
        return;
    }
    texture_ = std::make_shared<Texture>(decoder_.width(), decoder_.height());
    if (!decodeNext()) {
        fail(decoder_.error().empty() ? url.string() + ": no picture in the file" : decoder_.error());
        return;
    }
    // The first picture is shown at once, so the screen is never empty when play starts.
    texture_->pixels() = pending_;
    texture_->apply();
    hasPending_ = false;
    frame_ = 1;
    decodeNext();
    sound_ = decoder_.hasAudio() ? decoder_.decodeAudio() : nullptr;
    prepared_ = true;
    announce_ = true;
}

bool VideoPlayer::decodeNext() {
    hasPending_ = decoder_.nextFrame(pending_, pendingTime_);
    return hasPending_;
}

void VideoPlayer::play() {
    if ((!prepared_ && !failed_) || rewind_) {
        rewind_ = false;
        prepare();
        announce_ = false;
    }
    if (!prepared_) return;
    playing_ = true;
    if (sound_) {
        if (!audio_) {
            AudioSource* source = gameObject()->getComponent<AudioSource>();
            if (!source) {
                source = gameObject()->addComponent<AudioSource>();
                source->playOnAwake = false;
            }
            audio_ = source;
        }
        audio_->setClip(sound_);
        audio_->setTime(static_cast<float>(time_));
        audio_->play();
    }
}

void VideoPlayer::stop() {
    playing_ = false;
    if (audio_) audio_->stop();
    // The next play starts from the first picture again.
    if (prepared_ && time_ > 0) rewind_ = true;
}

void VideoPlayer::update() {
    if (announce_) {
        announce_ = false;
        if (failed_)
            errorReceived.raise();
        else
            prepareCompleted.raise();
    }
    if (!playing_) return;
    time_ += static_cast<double>(Time::deltaTime());
    // Show the latest picture that is due; skip the ones a slow frame passed by.
    bool shown = false;
    while (hasPending_ && pendingTime_ <= time_) {
        texture_->pixels().swap(pending_);
        shown = true;
        ++frame_;
        decodeNext();
    }
    if (shown) texture_->apply();
    if (!hasPending_) {
        playing_ = false;
        if (audio_) audio_->stop();
        loopPointReached.raise();
    }
}

} // namespace eng
