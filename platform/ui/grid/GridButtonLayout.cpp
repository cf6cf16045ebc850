/*
 * Works out where the buttons of a grid cell lie and which of them a point hits. HitTest takes its
 * rectangles from Place, so both agree when given the same arguments. The buttons stand side by
 * side without gaps and are aligned as one group.
 */
#include "platform/ui/grid/GridButtonLayout.h"

#include <QString>
#include <algorithm>

namespace ui {
namespace {

constexpr int kCaptionPadding = 8;

int ButtonWidth(const GridButton& button, const QFontMetrics& metrics) {
  // A set width wins; otherwise a caption 40 pixels wide gives 40 + 2 * 8 = 56.
  if (button.width > 0) return button.width;
  return metrics.horizontalAdvance(QString::fromStdU16String(button.caption)) + 2 * kCaptionPadding;
}

}  // namespace

std::vector<QRect> GridButtonLayout::Place(const std::vector<GridButton>& buttons, GridAlign align,
                                           const QRect& cell, const QFontMetrics& metrics) {
  int total = 0;
  for (const GridButton& button : buttons) total += ButtonWidth(button, metrics);
  int x = cell.left();
  // QRect::right() is the last pixel inside, hence the 1: in a cell from 0 to 99, a total of 30
  // starts at 70.
  if (align == GridAlign::Right) x = cell.right() + 1 - total;
  if (align == GridAlign::Center) x = cell.left() + (cell.width() - total) / 2;

  std::vector<QRect> rects;
  rects.reserve(buttons.size());
  for (const GridButton& button : buttons) {
    int width = ButtonWidth(button, metrics);
    int height = button.height > 0 ? std::min(button.height, cell.height()) : cell.height();
    int y = cell.top() + (cell.height() - height) / 2;
    rects.emplace_back(x, y, width, height);
    x += width;
  }
  return rects;
}

int GridButtonLayout::HitTest(const std::vector<GridButton>& buttons, GridAlign align,
                              const QRect& cell, const QFontMetrics& metrics, const QPoint& point) {
  std::vector<QRect> rects = Place(buttons, align, cell, metrics);
  for (int i = 0; i < static_cast<int>(rects.size()); ++i) {
    // A button wider than its cell is cut off at the cell's edge, on screen and for the mouse.
    if (rects[i].intersected(cell).contains(point)) return i;
  }
  return -1;
}

}  // namespace ui
