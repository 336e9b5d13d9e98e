#pragma once
// Fades and locks a whole panel: alpha multiplies every graphic below, and
// interactable / blocksRaycasts switch the panel's controls off.
#include "engine/scene/Component.h"

namespace eng::ui {

class CanvasGroup : public Component {
  public:
    float alpha = 1.0f;
    bool interactable = true;
    bool blocksRaycasts = true;
    /// When set, groups above this one are not consulted.
    bool ignoreParentGroups = false;
};

} // namespace eng::ui
