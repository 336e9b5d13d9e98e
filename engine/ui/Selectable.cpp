/*
 * Tracks whether a widget can be used and which state colour it shows. Enabled widgets sit in one
 * shared registry, which all() exposes, while pointer callbacks and setHighlighted only set flags.
 * state() turns those flags into one state on demand, and refreshTint() pushes its colour to the
 * graphic, so a change shows at the next refresh.
 */
#include "engine/ui/Selectable.h"

#include "engine/scene/GameObject.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/RectTransform.h"

#include <algorithm>

namespace eng::ui {
namespace {
std::vector<Selectable*>& registry() {
    static std::vector<Selectable*> r;
    return r;
}
} // namespace

const std::vector<Selectable*>& Selectable::all() {
    return registry();
}

void Selectable::awake() {
    rectOf(gameObject());
    if (!targetGraphic) targetGraphic = getComponent<Graphic>();
}
void Selectable::onEnable() {
    // The search keeps a widget from being listed twice.
    if (std::find(registry().begin(), registry().end(), this) == registry().end()) registry().push_back(this);
}
void Selectable::onDisable() {
    // Cleared so that a widget disabled while held does not come back pressed.
    pressed_ = highlighted_ = false;
    std::erase(registry(), this);
}
void Selectable::onDestroy() {
    std::erase(registry(), this);
}

bool Selectable::isInteractable() const {
    if (!interactable_) return false;
    if (groupsVersion_ != Transform::hierarchyVersion()) {
        groups_.clear();
        for (Transform* t = &transform(); t; t = t->parent())
            if (auto* g = t->gameObject()->getComponent<CanvasGroup>()) groups_.push_back(g);
        groupsVersion_ = Transform::hierarchyVersion();
    }
    // The groups' flags are read live: they are plain fields with no setter to notice.
    for (const CanvasGroup* g : groups_) {
        // A disabled group is skipped whole, including its ignoreParentGroups.
        if (!g->enabled()) continue;
        if (!g->interactable) return false;
        // Tested after the group's own flag, so it shuts out only the groups further up.
        if (g->ignoreParentGroups) break;
    }
    return true;
}

Selectable::State Selectable::state() const {
    // The order is the priority: a disabled widget never shows as pressed, and a pressed one hides
    // its highlight.
    if (!isInteractable()) return State::Disabled;
    if (pressed_) return State::Pressed;
    if (highlighted_) return State::Highlighted;
    return State::Normal;
}

void Selectable::refreshTint() {
    Graphic* g = targetGraphic.get();
    if (!g) return;
    switch (state()) {
    case State::Normal:
        g->setStateTint(colors.normalColor);
        break;
    case State::Highlighted:
        g->setStateTint(colors.highlightedColor);
        break;
    case State::Pressed:
        g->setStateTint(colors.pressedColor);
        break;
    case State::Disabled:
        g->setStateTint(colors.disabledColor);
        break;
    }
}

} // namespace eng::ui
