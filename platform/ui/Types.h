#pragma once

#include <cstdint>

// Plain value types shared by the window layer's interface. None of them knows the toolkit.

namespace ui {

using WParam = std::uintptr_t;
using LParam = std::intptr_t;
using LResult = std::intptr_t;

// Pixels. For a control or a child window: in its parent's client coordinates; for a top-level
// window: in screen coordinates.
struct Rect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  friend bool operator==(const Rect&, const Rect&) = default;
};

struct Point {
  int x = 0;
  int y = 0;
  friend bool operator==(const Point&, const Point&) = default;
};

// Id of unnumbered controls in templates (the static labels).
inline constexpr int kNoId = -1;

// End codes of dialogs and answers of message boxes. A click on a button numbered kOk or kCancel
// that has no command handler of its own runs OnOk or OnCancel.
inline constexpr int kOk = 1;
inline constexpr int kCancel = 2;

}  // namespace ui
