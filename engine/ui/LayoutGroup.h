#pragma once
// Base of the layout groups: places the active children of this element inside
// its rect less the padding. Children are anchored to the group's top-left.
#include "engine/scene/Component.h"
#include "engine/ui/Rect.h"

#include <vector>

namespace eng::ui {

class RectTransform;

enum class TextAnchor {
    UpperLeft,
    UpperCenter,
    UpperRight,
    MiddleLeft,
    MiddleCenter,
    MiddleRight,
    LowerLeft,
    LowerCenter,
    LowerRight
};

struct Padding {
    float left = 0, right = 0, top = 0, bottom = 0;
};

class LayoutGroup : public Component {
  public:
    Padding padding;
    TextAnchor childAlignment = TextAnchor::UpperLeft;

    /// Positions (and, where the group controls it, sizes) the children.
    virtual void arrange() = 0;
    /// The size the children need, padding included (used by ContentSizeFitter).
    virtual glm::vec2 preferredSize() = 0;

    void awake() override;

  protected:
    /// Active children that have a RectTransform, in sibling order.
    std::vector<RectTransform*> children() const;
    RectTransform* self() const;
    /// Places child `c` with its top-left corner at `topLeft` (relative to the
    /// group's top-left, y down) and the given size.
    static void place(RectTransform* c, glm::vec2 topLeft, glm::vec2 size);
    /// 0 / 0.5 / 1 for the alignment's column and row.
    glm::vec2 alignmentFraction() const;
};

} // namespace eng::ui
