#pragma once

namespace ui::detail {

// The silver skin: one style sheet and its pictures, compiled into the layer's resources.
class Skin {
 public:
  static void Apply();
  static bool Applied();
  // The template font: 8 points at 96 DPI, with a face that has the Chinese glyphs.
  static void ApplyFont();
};

}  // namespace ui::detail
