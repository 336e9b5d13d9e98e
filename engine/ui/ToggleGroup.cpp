/*
 * Keeps plain pointers to its toggles and, when one turns on, switches off the others and fires
 * their events; toggles add and remove themselves, and a repeated registration is ignored.
 */
#include "engine/ui/ToggleGroup.h"

#include "engine/ui/Toggle.h"

#include <algorithm>

namespace eng::ui {

bool ToggleGroup::anyTogglesOn() const {
    return std::any_of(toggles_.begin(), toggles_.end(), [](Toggle* t) { return t->isOn(); });
}
void ToggleGroup::notifyToggleOn(Toggle* on) {
    for (Toggle* t : toggles_)
        if (t != on && t->isOn()) t->set(false, true);
}
void ToggleGroup::registerToggle(Toggle* t) {
    if (std::find(toggles_.begin(), toggles_.end(), t) == toggles_.end()) toggles_.push_back(t);
}
void ToggleGroup::unregisterToggle(Toggle* t) {
    std::erase(toggles_, t);
}

} // namespace eng::ui
