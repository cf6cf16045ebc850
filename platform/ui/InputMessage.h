#pragma once

#include "platform/ui/Types.h"

namespace ui {

class Window;

enum class InputKind {
  KeyDown,
  KeyUp,
  LeftButtonDown,
  LeftButtonUp,
  LeftButtonDoubleClick,
  RightButtonDown,
  RightButtonUp,
  RightButtonDoubleClick,
};

enum class Key { Other, Enter, Escape, Tab, Space, Backspace, Delete, Left, Right, Up, Down };

// A keyboard or mouse-button message as Window::PreTranslate sees it, before any control does.
struct InputMessage {
  InputKind kind = InputKind::KeyDown;
  Key key = Key::Other;      // key messages only; Enter covers the keypad's Enter too
  Window* target = nullptr;  // the innermost window whose client area or control it is for
  int controlId = kNoId;     // the control of `target` it is for (its inner parts included, such
                             // as the grid's cells and in-place editor); kNoId: the window itself
  Point position;            // mouse messages: in the client coordinates of `target`
  bool shift = false;
  bool control = false;
  bool alt = false;
};

}  // namespace ui
