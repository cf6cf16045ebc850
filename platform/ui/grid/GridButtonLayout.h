#pragma once

// Where an item's buttons sit in its cell. Painting and hit-testing both ask here, so what the
// member sees is what the mouse hits.

#include <QFontMetrics>
#include <QRect>
#include <vector>

#include "platform/ui/grid/GridTypes.h"

namespace ui {

class GridButtonLayout {
 public:
  // The buttons of one item, left to right, placed by the item's alignment inside the cell.
  static std::vector<QRect> Place(const std::vector<GridButton>& buttons, GridAlign align,
                                  const QRect& cell, const QFontMetrics& metrics);

  // The index of the button under the point, or -1.
  static int HitTest(const std::vector<GridButton>& buttons, GridAlign align, const QRect& cell,
                     const QFontMetrics& metrics, const QPoint& point);
};

}  // namespace ui
