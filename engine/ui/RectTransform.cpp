/*
 * Turns anchors, pivot, anchored position and size delta into a rectangle by recursing up the
 * parents to the Canvas, whose rect is its own size at the origin. rect() stores nothing, so each
 * call walks the whole chain again. Changes to the placement values end in changed(), which bumps
 * the version and copies the position to the Transform.
 */
#include "engine/ui/RectTransform.h"

#include "engine/scene/GameObject.h"
#include "engine/ui/Canvas.h"

namespace eng::ui {

void RectTransform::setOffsetMin(glm::vec2 v) {
    const glm::vec2 d = v - offsetMin();
    sizeDelta_ -= d;
    // Keeps the upper-right corner still: the smaller size pulls it in by d * (1 - pivot) and this
    // shift puts that back. With pivot 0.5, moving the minimum by 10 takes 10 off the size and
    // adds 5 to the position.
    anchoredPosition_ += d * (glm::vec2(1.0f) - pivot_);
    changed();
}

void RectTransform::setOffsetMax(glm::vec2 v) {
    const glm::vec2 d = v - offsetMax();
    sizeDelta_ += d;
    anchoredPosition_ += d * pivot_;
    changed();
}

void RectTransform::stretchToParent() {
    anchorMin_ = glm::vec2(0.0f);
    anchorMax_ = glm::vec2(1.0f);
    anchoredPosition_ = glm::vec2(0.0f);
    sizeDelta_ = glm::vec2(0.0f);
    changed();
}

void RectTransform::setSizeWithCurrentAnchors(int axis, float size) {
    RectTransform* p = parentRect();
    const float parentSize = p ? p->rect().size()[axis] : 0.0f;
    // The anchors already span part of the parent: 400 wide with anchors 0.25 and 0.75 gives 200,
    // so a size of 150 is stored as -50.
    sizeDelta_[axis] = size - parentSize * (anchorMax_[axis] - anchorMin_[axis]);
    changed();
}

RectTransform* RectTransform::parentRect() const {
    // A canvas ends the chain even when it sits below another RectTransform.
    if (gameObject()->getComponent<Canvas>()) return nullptr;
    for (Transform* t = transform().parent(); t; t = t->parent())
        if (auto* r = t->gameObject()->getComponent<RectTransform>()) return r;
    return nullptr;
}

Canvas* RectTransform::canvas() const {
    for (Transform* t = &transform(); t; t = t->parent())
        if (auto* c = t->gameObject()->getComponent<Canvas>()) return c;
    return nullptr;
}

Rect RectTransform::computeRect(const Rect& parent) const {
    const glm::vec2 aMin = parent.min + anchorMin_ * parent.size();
    const glm::vec2 aMax = parent.min + anchorMax_ * parent.size();
    const glm::vec2 size = (aMax - aMin) + sizeDelta_;
    // The pivot sits at the same fraction of the anchor span as of the element. Parent 0 to 400,
    // anchors 0 and 1, delta -20, pivot 0.5: size 380, pivot at 200, so the rect runs 10 to 390.
    const glm::vec2 pivotPos = aMin + (aMax - aMin) * pivot_ + anchoredPosition_;
    const glm::vec2 min = pivotPos - size * pivot_;
    return {min, min + size};
}

Rect RectTransform::rect() const {
    if (auto* c = gameObject()->getComponent<Canvas>()) return {glm::vec2(0.0f), c->size()};
    RectTransform* p = parentRect();
    // An element outside any canvas is laid out against an empty rect at the origin.
    return computeRect(p ? p->rect() : Rect{});
}

glm::vec2 RectTransform::pivotPosition() const {
    const Rect r = rect();
    return r.min + r.size() * pivot_;
}

void RectTransform::changed() {
    ++version_;
    // Keep the Transform roughly in step for code that reads positions; the
    // rect math above never reads it back.
    if (!gameObject()->getComponent<Canvas>()) {
        // The Transform's z is kept, as placement here is only in x and y.
        const glm::vec3 lp = transform().localPosition();
        if (lp.x != anchoredPosition_.x || lp.y != anchoredPosition_.y)
            transform().setLocalPosition({anchoredPosition_.x, anchoredPosition_.y, lp.z});
    }
}

RectTransform* rectOf(GameObject* go) {
    if (auto* r = go->getComponent<RectTransform>()) return r;
    return go->addComponent<RectTransform>();
}

} // namespace eng::ui
