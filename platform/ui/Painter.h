#pragma once

#include "platform/ui/Types.h"

class QPainter;

namespace ui {

// What a window may draw on its own client area in Window::OnPaint; controls paint themselves.
class Painter {
 public:
  explicit Painter(QPainter& painter) : painter_(painter) {}

  void FillRect(const Rect& rect, int red, int green, int blue);

 private:
  QPainter& painter_;
};

}  // namespace ui
