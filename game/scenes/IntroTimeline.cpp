#include "game/scenes/IntroTimeline.h"

#include "engine/math/Mathf.h"
#include "engine/scene/Animator.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Time.h"
#include "engine/ui/RawImage.h"
#include "engine/ui/Text.h"
#include "engine/video/VideoPlayer.h"
#include "game/customers/SubtitlesHandler.h"
#include "game/startup/AnimationHandler.h"

#include <algorithm>

namespace {

// The black layer is the video's backdrop, then the curtain the dealer appears behind.
void setBlackAlpha(AnimationHandler& d, float a) {
    if (!d.blackUiImage) return;
    glm::vec4 c = d.blackUiImage->color();
    c.a = a;
    d.blackUiImage->setColor(c);
}

} // namespace

void IntroTimeline::update() {
    if (!director || !animator || !animator->enabled() || phase_ == Phase::Done) return;
    AnimationHandler& d = *director;
    clock_ += eng::Time::deltaTime();
    switch (phase_) {
    case Phase::Waiting:
        // The director starts the animated part by showing its camera.
        if (!d.playerCamera || !d.playerCamera->activeSelf()) return;
        if (videoLayer) videoLayer->setActive(true);
        if (videoImage && d.videoPlayer && d.videoPlayer->texture()) {
            videoImage->texture = d.videoPlayer->texture().get();
            videoImage->gameObject()->setActive(true);
        } else if (videoImage) {
            videoImage->gameObject()->setActive(false);
        }
        phase_ = Phase::Video;
        clock_ = 0;
        return;
    case Phase::Video:
        if (d.videoPlayer && d.videoPlayer->isPlaying()) return;
        d.stopVideo = true;
        if (d.affarista) d.affarista->setActive(true);
        phase_ = Phase::Reveal;
        clock_ = 0;
        return;
    case Phase::Reveal: {
        // The director puts the black in front within a second of the video's end.
        const float hold = 1.2f;
        // Behind the black now, the video gives way to the camera on the dealer.
        if (clock_ >= hold && videoImage) videoImage->gameObject()->setActive(false);
        setBlackAlpha(d, 1.0f - eng::math::clamp01((clock_ - hold) / fadeSeconds));
        if (clock_ < hold + fadeSeconds) return;
        if (videoLayer) videoLayer->setActive(false);
        phase_ = Phase::Dialog;
        clock_ = 0;
        line_ = 0;
        showLine(0);
        return;
    }
    case Phase::Dialog: {
        const float shown =
            line_ < lines.size() ? std::max(2.0f, SubtitlesHandler::GetTimeToRead(lines[line_])) : 0;
        if (clock_ < shown) return;
        clock_ = 0;
        showLine(++line_);
        if (line_ >= lines.size()) {
            d.finishedDialog = true;
            phase_ = Phase::Done;
        }
        return;
    }
    case Phase::Done:
        return;
    }
}

void IntroTimeline::showLine(size_t i) {
    const bool any = i < lines.size();
    if (subtitlePanel) subtitlePanel->setActive(any);
    if (subtitleText) subtitleText->setText(any ? lines[i] : "");
}
