#pragma once
// Keeps at most one of its toggles on (exactly one unless allowSwitchOff).
#include "engine/scene/Component.h"

#include <vector>

namespace eng::ui {

class Toggle;

class ToggleGroup : public Component {
  public:
    bool allowSwitchOff = false;
    bool anyTogglesOn() const;
    /// Called by a toggle of the group that turned on: turns the others off.
    void notifyToggleOn(Toggle* on);
    void registerToggle(Toggle* t);
    void unregisterToggle(Toggle* t);

  private:
    std::vector<Toggle*> toggles_;
};

} // namespace eng::ui
