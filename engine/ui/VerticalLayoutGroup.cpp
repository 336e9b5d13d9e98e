/*
 * Measures children by summing their sizes along one axis and taking the largest across it, then
 * places them one after another. axis_ indexes the vectors directly and 1 - axis_ is the other
 * axis, so the same code serves rows and columns.
 */
#include "engine/ui/VerticalLayoutGroup.h"

#include "engine/ui/RectTransform.h"

#include <algorithm>

namespace eng::ui {

glm::vec2 HorizontalOrVerticalLayoutGroup::preferredSize() {
    const auto kids = children();
    glm::vec2 s{0.0f};
    for (RectTransform* c : kids) {
        const glm::vec2 cs = c->rect().size();
        s[axis_] += cs[axis_];
        s[1 - axis_] = std::max(s[1 - axis_], cs[1 - axis_]);
    }
    // Three children have two gaps; the empty check keeps the unsigned size() - 1 from wrapping
    // round.
    if (!kids.empty()) s[axis_] += spacing * static_cast<float>(kids.size() - 1);
    return s + glm::vec2(padding.left + padding.right, padding.top + padding.bottom);
}

void HorizontalOrVerticalLayoutGroup::arrange() {
    auto kids = children();
    if (reverseArrangement) std::reverse(kids.begin(), kids.end());
    const Rect r = self()->rect();
    const glm::vec2 inner{r.width() - padding.left - padding.right,
                          r.height() - padding.top - padding.bottom};
    const glm::vec2 need =
        preferredSize() - glm::vec2(padding.left + padding.right, padding.top + padding.bottom);
    const glm::vec2 align = alignmentFraction();
    const bool control[2] = {childControlWidth, childControlHeight};
    // Along the stacking axis, the block of children shifts by the alignment;
    // across it, each child is aligned on its own.
    float along = (inner[axis_] - need[axis_]) * (axis_ == 0 ? align.x : align.y);
    // Children that need more room than there is start at the padding and run past the far edge:
    // 100 inside, 130 needed and an alignment of 0.5 give -15, raised to 0.
    along = std::max(0.0f, along);
    for (RectTransform* c : kids) {
        glm::vec2 size = c->rect().size();
        if (control[1 - axis_]) size[1 - axis_] = inner[1 - axis_];
        const float across = (inner[1 - axis_] - size[1 - axis_]) * (axis_ == 0 ? align.y : align.x);
        glm::vec2 topLeft;
        topLeft[axis_] = along;
        topLeft[1 - axis_] = across;
        place(c, topLeft + glm::vec2(padding.left, padding.top), size);
        along += size[axis_] + spacing;
    }
}

} // namespace eng::ui
