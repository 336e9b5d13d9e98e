#pragma once
// Places children in a grid of equal cells, rows from the top-left.
#include "engine/ui/LayoutGroup.h"

namespace eng::ui {

class GridLayoutGroup : public LayoutGroup {
  public:
    enum class Constraint { Flexible, FixedColumnCount, FixedRowCount };
    enum class Axis { Horizontal, Vertical }; ///< which way consecutive children go

    glm::vec2 cellSize{100, 100};
    glm::vec2 spacing{0, 0};
    Constraint constraint = Constraint::Flexible;
    int constraintCount = 2;
    Axis startAxis = Axis::Horizontal;

    void arrange() override;
    glm::vec2 preferredSize() override;
    /// Columns and rows used for `count` children at the current width.
    glm::ivec2 gridShape(int count) const;
};

} // namespace eng::ui
