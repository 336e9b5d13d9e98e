#pragma once
// What the computer asks of the settings component on its object: kept apart
// from SettingsManager so that it and UIHandler need not include each other.
#include "engine/scene/Component.h"

class SettingsController : public eng::Component {
  public:
    /// Once, at the computer's start, after its widgets show the record's values.
    virtual void AddListenersToSettingsPanelUI() = 0;
    /// The settings screen opens on the gameplay page.
    virtual void OpenOnGameplayPage() = 0;
};
