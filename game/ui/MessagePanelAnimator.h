#pragma once
// The look of a message panel's animation: it drops in and shows while the
// panel's "IsAnimating" parameter is set, and fades away when it is cleared.
// The fade lasts one second of clip time, so at the panel's playback speed it
// ends just as the panel clears its text.
#include "engine/scene/Component.h"
#include "engine/scene/Object.h"

#include <glm/glm.hpp>

namespace eng {
class Animator;
}
namespace eng::ui {
class CanvasGroup;
class RectTransform;
} // namespace eng::ui

class MessagePanelAnimator : public eng::Component {
  public:
    eng::Ref<eng::Animator> animator;
    eng::Ref<eng::ui::CanvasGroup> group;
    eng::Ref<eng::ui::RectTransform> panel;
    glm::vec2 shownPosition{0};
    float dropDistance = 40; ///< pixels above the shown position where the drop starts

    /// Seconds of clip time (before playback speed) of the drop-in and of the fade.
    float showClip = 0.35f;
    float hideClip = 1.0f;

    void start() override;
    void update() override;

    float Visibility() const { return visibility_; }

  private:
    float visibility_ = 0;
};
