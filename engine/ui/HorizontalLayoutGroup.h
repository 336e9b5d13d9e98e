/*
 * Picks axis 0 for the shared horizontal-or-vertical layout base, adding nothing else.
 */
#pragma once
#include "engine/ui/VerticalLayoutGroup.h"

namespace eng::ui {

class HorizontalLayoutGroup : public HorizontalOrVerticalLayoutGroup {
  public:
    HorizontalLayoutGroup() : HorizontalOrVerticalLayoutGroup(0) {}
};

} // namespace eng::ui
