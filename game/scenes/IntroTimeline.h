#pragma once
// The intro's opening scene as the animation plays it once the animation controller
// is enabled: the video on screen until it ends, the fade from black onto the
// dealer in front of the showroom, his lines as subtitles, and the flags the
// director waits on (`stopVideo`, `finishedDialog`) and the dealer's visibility.
#include "engine/scene/Component.h"
#include "engine/scene/Object.h"

#include <string>
#include <vector>

namespace eng {
class Animator;
class GameObject;
namespace ui {
class Graphic;
class RawImage;
class Text;
} // namespace ui
} // namespace eng
class AnimationHandler;

class IntroTimeline : public eng::Component {
  public:
    eng::Ref<AnimationHandler> director;
    eng::Ref<eng::Animator> animator;
    /// Holds the black backdrop and the video picture.
    eng::Ref<eng::GameObject> videoLayer;
    eng::Ref<eng::ui::RawImage> videoImage;
    eng::Ref<eng::GameObject> subtitlePanel;
    eng::Ref<eng::ui::Text> subtitleText;
    /// The dealer's lines, in order.
    std::vector<std::string> lines;
    /// Seconds of the fade from black onto the dealer.
    float fadeSeconds = 1.5f;

    void update() override;

    enum class Phase { Waiting, Video, Reveal, Dialog, Done };
    Phase phase() const { return phase_; }

  private:
    void showLine(size_t i);

    Phase phase_ = Phase::Waiting;
    float clock_ = 0;
    size_t line_ = 0;
};
