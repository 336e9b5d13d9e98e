#pragma once
// The intro's title: one short text placed at a random spot of the screen.
#include "engine/scene/Component.h"
#include "engine/scene/Object.h"

#include <string>

namespace eng::ui {
class RectTransform;
class Text;
} // namespace eng::ui

class TitlesUIHandler : public eng::Component {
  public:
    static eng::Ref<TitlesUIHandler> SINGLETON;

    eng::Ref<eng::ui::RectTransform> textRectTransform;
    eng::Ref<eng::ui::Text> text;
    /// Range of the title's anchored position, in canvas units.
    float minX = 0, maxX = 0, minY = 0, maxY = 0;

    void awake() override;
    void onDestroy() override;

    /// Moves the title to a random place in the range and shows `title`.
    void AnimateText(const std::string& title);
    /// Empties the title and removes this object with it.
    void ClearCanvas();
};
