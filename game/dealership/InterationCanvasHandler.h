#pragma once
// A world-space panel that turns to face the player while it is shown (a building's
// sale panel, message panels on such a canvas). Hidden, its leaf objects are
// switched off so nothing of it draws or takes a tap.
#include "engine/scene/Component.h"
#include "engine/scene/Object.h"

namespace eng {
class Transform;
}
namespace eng::ui {
class Canvas;
}

class InterationCanvasHandler : public eng::Component {
  public:
    /// Seconds between two turns toward the player.
    static constexpr float kFacePeriod = 0.02f;

    void start() override;

    /// Shows or hides the panel; nothing happens when it is already so.
    void ToggleCanvas(bool enabled);
    bool IsShown() const;

  private:
    void ToggleCanvasGameObjects(eng::Transform& parent);
    void FacePlayer();

    eng::Ref<eng::ui::Canvas> CanvasRenderer;
    bool started = false;
};
