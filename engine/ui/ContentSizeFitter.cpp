/*
 * Sizes an element to the preferred size of its layout group or, failing that, its text, and
 * leaves unconstrained axes alone.
 */
#include "engine/ui/ContentSizeFitter.h"

#include "engine/scene/GameObject.h"
#include "engine/ui/LayoutGroup.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"

namespace eng::ui {

void ContentSizeFitter::fit() {
    if (horizontalFit == FitMode::Unconstrained && verticalFit == FitMode::Unconstrained) return;
    RectTransform* rt = rectOf(gameObject());
    glm::vec2 want = rt->rect().size();
    if (auto* g = gameObject()->getComponent<LayoutGroup>()) {
        want = g->preferredSize();
    } else if (auto* t = gameObject()->getComponent<Text>()) {
        // Width is settled before height, because the text's height is measured at the width it
        // will end up with.
        if (horizontalFit == FitMode::PreferredSize) want.x = t->preferredWidth();
        if (verticalFit == FitMode::PreferredSize)
            want.y =
                t->preferredHeight(horizontalFit == FitMode::PreferredSize ? want.x : rt->rect().width());
    } else {
        return;
    }
    const glm::vec2 cur = rt->rect().size();
    // An axis already at the wanted size is not set again.
    if (horizontalFit == FitMode::PreferredSize && cur.x != want.x) rt->setSizeWithCurrentAnchors(0, want.x);
    if (verticalFit == FitMode::PreferredSize && cur.y != want.y) rt->setSizeWithCurrentAnchors(1, want.y);
}

} // namespace eng::ui
