#pragma once
// Stacks children top to bottom (or, as HorizontalLayoutGroup, left to right).
#include "engine/ui/LayoutGroup.h"

namespace eng::ui {

class HorizontalOrVerticalLayoutGroup : public LayoutGroup {
  public:
    float spacing = 0.0f;
    /// Size children across the stacking axis to the group's inner size.
    bool childControlWidth = false;
    bool childControlHeight = false;
    bool reverseArrangement = false;

    void arrange() override;
    glm::vec2 preferredSize() override;

  protected:
    explicit HorizontalOrVerticalLayoutGroup(int axis) : axis_(axis) {}

  private:
    int axis_; // 0 horizontal, 1 vertical
};

class VerticalLayoutGroup : public HorizontalOrVerticalLayoutGroup {
  public:
    VerticalLayoutGroup() : HorizontalOrVerticalLayoutGroup(1) {}
};

} // namespace eng::ui
