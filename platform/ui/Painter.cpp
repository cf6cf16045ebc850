/*
 * Fills rectangles in opaque RGB colours, without an outline, through the borrowed QPainter.
 */
#include "platform/ui/Painter.h"

#include <QPainter>

namespace ui {

void Painter::FillRect(const Rect& rect, int red, int green, int blue) {
  painter_.fillRect(QRect(rect.x, rect.y, rect.width, rect.height), QColor(red, green, blue));
}

}  // namespace ui
