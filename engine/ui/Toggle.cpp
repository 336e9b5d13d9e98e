/*
 * Holds an on/off state and carries each change through in a fixed order: stored state, graphic,
 * group, then listeners. Clicks and both setters meet in set(), which a group also calls to turn
 * its other toggles off.
 */
#include "engine/ui/Toggle.h"

#include "engine/ui/ToggleGroup.h"

namespace eng::ui {

void Toggle::setGroup(ToggleGroup* g) {
    if (auto* old = group_.get()) old->unregisterToggle(this);
    group_ = g;
    if (g) {
        g->registerToggle(this);
        if (isOn_) g->notifyToggleOn(this);
    }
}

void Toggle::onDestroy() {
    if (auto* g = group_.get()) g->unregisterToggle(this);
    Selectable::onDestroy();
}

void Toggle::setIsOn(bool on) {
    set(on, true);
}
void Toggle::setIsOnWithoutNotify(bool on) {
    set(on, false);
}

void Toggle::set(bool on, bool notify) {
    ToggleGroup* g = group_.get();
    if (on == isOn_) return;
    isOn_ = on;
    updateGraphic();
    // isOn_ is already true here, and the toggles the group switches off fire their events before
    // this one does.
    if (on && g) g->notifyToggleOn(this);
    if (notify) onValueChanged.invoke(on);
}

void Toggle::onPointerClick(const PointerEventData&) {
    if (!isInteractable()) return;
    ToggleGroup* g = group_.get();
    // In a group that must keep one on, clicking the toggle that is on does nothing.
    if (isOn_ && g && !g->allowSwitchOff) return;
    setIsOn(!isOn_);
}

void Toggle::updateGraphic() {
    if (Graphic* gr = graphic.get()) gr->setEnabled(isOn_);
}

} // namespace eng::ui
