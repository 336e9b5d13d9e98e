/*
 * Holds the steps the layout groups share: gathering the children that take part, and turning a
 * top-left corner and size into a child's RectTransform values. Setters run only for values that
 * differ, so placing a child again at the same spot leaves its version unchanged.
 */
#include "engine/ui/LayoutGroup.h"

#include "engine/scene/GameObject.h"
#include "engine/ui/RectTransform.h"

namespace eng::ui {

void LayoutGroup::awake() {
    rectOf(gameObject());
}

RectTransform* LayoutGroup::self() const {
    return rectOf(gameObject());
}

std::vector<RectTransform*> LayoutGroup::children() const {
    std::vector<RectTransform*> out;
    for (Transform* t : transform().children()) {
        GameObject* go = t->gameObject();
        if (!go->activeSelf() || go->isDestroyPending()) continue;
        if (auto* r = go->getComponent<RectTransform>()) out.push_back(r);
    }
    return out;
}

void LayoutGroup::place(RectTransform* c, glm::vec2 topLeft, glm::vec2 size) {
    const glm::vec2 pivot = c->pivot();
    // The anchor is the group's top-left with y up, hence the minus: topLeft (10, 20), size (100,
    // 40) and pivot (0.5, 0.5) give (60, -40).
    const glm::vec2 pos{topLeft.x + size.x * pivot.x, -(topLeft.y + size.y * (1.0f - pivot.y))};
    if (c->anchorMin() != glm::vec2(0, 1) || c->anchorMax() != glm::vec2(0, 1)) c->setAnchors({0, 1}, {0, 1});
    if (c->sizeDelta() != size) c->setSizeDelta(size);
    if (c->anchoredPosition() != pos) c->setAnchoredPosition(pos);
}

glm::vec2 LayoutGroup::alignmentFraction() const {
    const int i = static_cast<int>(childAlignment);
    // The enum runs three to a row: MiddleRight is 5, so column 2, row 1, giving (1, 0.5).
    return {static_cast<float>(i % 3) * 0.5f, static_cast<float>(i / 3) * 0.5f};
}

} // namespace eng::ui
