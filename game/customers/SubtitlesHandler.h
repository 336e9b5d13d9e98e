#pragma once
// The subtitle panel at the bottom of the screen: one line at a time, shown for the
// time it takes to read it or until closed. The tutorial speaks through it, and its
// reading-time rule also times the customers' speech bubbles.
#include "engine/scene/Component.h"
#include "engine/scene/Object.h"

#include <glm/vec2.hpp>

#include <string>

class InputHandler;

namespace eng {
class GameObject;
namespace ui {
class Text;
}
} // namespace eng

class SubtitlesHandler : public eng::Component {
  public:
    static eng::Ref<SubtitlesHandler> SINGLETON;

    /// The panel; its child 0 carries the text widget.
    eng::Ref<eng::GameObject> subtitlesObject;

    /// Seconds: the text's length in UTF-16 units, integer-divided by 5.
    static float GetTimeToRead(const std::string& text);

    /// Shows `text` and closes the panel after its reading time, which it returns.
    float SendSubtitle(const std::string& text);
    /// Shows `text` until the panel is closed.
    void SendSubtitleWithoutLeaving(const std::string& text);
    void CloseSubtitlePanel();

    void awake() override;
    void start() override;
    void update() override;
    void onDestroy() override;

  private:
    void Show(const std::string& text);
    eng::ui::Text* TextWidget() const;

    /// At the wheel the car's controls fill both bottom corners and leave no strip
    /// wide enough for the line, so it moves up, under the message panel.
    void SetDrivingLayout(bool driving);

    eng::Ref<InputHandler> input_; ///< the touch controls, when the scene has them
    bool drivingLayout_ = false;
    glm::vec2 walkingAnchor_{0.5f, 0.0f}, walkingPivot_{0.5f, 0.0f}, walkingPosition_{0.0f, 0.0f};
};
