/*
 * Works out a grid's columns and rows from the child count, then sizes or fills it with equal
 * cells. preferredSize and arrange both rely on gridShape, so the size asked for and the placement
 * agree on the shape. Both results are at least 1, which keeps the divisions in arrange valid.
 */
#include "engine/ui/GridLayoutGroup.h"

#include "engine/ui/RectTransform.h"

#include <algorithm>
#include <cmath>

namespace eng::ui {

glm::ivec2 GridLayoutGroup::gridShape(int count) const {
    const int n = std::max(count, 1);
    const int k = std::max(constraintCount, 1);
    int cols = 1;
    if (constraint == Constraint::FixedColumnCount) {
        cols = k;
    } else if (constraint == Constraint::FixedRowCount) {
        // Rounds up: 7 children in 3 rows need 3 columns.
        cols = (n + k - 1) / k;
    } else {
        const float w = self()->rect().width() - padding.left - padding.right;
        const float step = cellSize.x + spacing.x;
        // One spacing is added because the last column has no gap after it: width 320, cells of
        // 100 and spacing 10 give 330 / 110 = 3. The 0.001 keeps rounding errors from losing a
        // column that fits exactly.
        cols = step > 0 ? static_cast<int>(std::floor((w + spacing.x + 0.001f) / step)) : 1;
        cols = std::clamp(cols, 1, n);
    }
    cols = std::min(cols, n);
    // Undoes the limit above: 2 children with 4 fixed columns still give a 4 by 1 grid.
    if (constraint == Constraint::FixedColumnCount) cols = k;
    const int rows = constraint == Constraint::FixedRowCount ? k : (n + cols - 1) / cols;
    return {cols, rows};
}

glm::vec2 GridLayoutGroup::preferredSize() {
    const glm::ivec2 g = gridShape(static_cast<int>(children().size()));
    return {padding.left + padding.right + static_cast<float>(g.x) * cellSize.x +
                static_cast<float>(g.x - 1) * spacing.x,
            padding.top + padding.bottom + static_cast<float>(g.y) * cellSize.y +
                static_cast<float>(g.y - 1) * spacing.y};
}

void GridLayoutGroup::arrange() {
    const auto kids = children();
    if (kids.empty()) return;
    const glm::ivec2 g = gridShape(static_cast<int>(kids.size()));
    const int n = static_cast<int>(kids.size());
    // The used block is the full grid, except a single partial row or column.
    const int usedCols = startAxis == Axis::Horizontal ? std::min(g.x, n) : (n + g.y - 1) / g.y;
    const int usedRows = startAxis == Axis::Horizontal ? (n + g.x - 1) / g.x : std::min(g.y, n);
    const glm::vec2 block{
        static_cast<float>(usedCols) * cellSize.x + static_cast<float>(usedCols - 1) * spacing.x,
        static_cast<float>(usedRows) * cellSize.y + static_cast<float>(usedRows - 1) * spacing.y};
    const Rect r = self()->rect();
    const glm::vec2 inner{r.width() - padding.left - padding.right,
                          r.height() - padding.top - padding.bottom};
    // Spare space is shared out by alignment; a block too big for the rect starts at the padding
    // and overflows.
    const glm::vec2 start =
        glm::vec2(padding.left, padding.top) + glm::max(glm::vec2(0.0f), inner - block) * alignmentFraction();
    for (int i = 0; i < n; ++i) {
        int col, row;
        if (startAxis == Axis::Horizontal) {
            col = i % g.x;
            row = i / g.x;
        } else {
            // Fills downwards first: in a 3 by 2 grid, child 4 lands in row 0, column 2.
            row = i % g.y;
            col = i / g.y;
        }
        const glm::vec2 topLeft =
            start + glm::vec2(static_cast<float>(col), static_cast<float>(row)) * (cellSize + spacing);
        place(kids[static_cast<size_t>(i)], topLeft, cellSize);
    }
}

} // namespace eng::ui
