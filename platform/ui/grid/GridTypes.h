#pragma once

// Plain values that describe the report grid's columns, records and notifications. Windows build
// and read these; only the grid itself turns them into anything Qt knows.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/Types.h"

namespace ui {

struct GridColor {
  std::uint8_t r = 0;
  std::uint8_t g = 0;
  std::uint8_t b = 0;

  friend bool operator==(const GridColor&, const GridColor&) = default;
};

enum class GridAlign : std::uint8_t { Left, Center, Right };

struct GridColumn {
  std::u16string caption;
  int width = 0;  // pixels; with automatic sizing, the column's share of the grid's width
  bool visible = true;
  bool editable = true;  // takes effect only while the grid allows in-place editing
  bool sortable = true;  // takes effect only while the header allows sorting
};

// A push button drawn inside an item. A width of 0 fits the caption; a height of 0 makes the
// button as high as its row.
struct GridButton {
  std::u16string caption;
  int width = 0;
  int height = 0;
  std::optional<GridColor> captionColor;  // none: the style's button text colour
  // The button opens a menu: the Menu key and Shift+F10 press it too, as they open menus
  // elsewhere.
  bool opensMenu = false;

  friend bool operator==(const GridButton&, const GridButton&) = default;
};

// One cell. A text item shows its text; an item with buttons shows them and no text. Items with
// buttons are never edited in place.
struct GridItem {
  std::u16string text;
  std::optional<GridColor> textColor;  // none: the grid's default text colour
  GridAlign align = GridAlign::Left;
  std::vector<GridButton> buttons;

  static GridItem Text(std::u16string text, GridAlign align = GridAlign::Left) {
    GridItem item;
    item.text = std::move(text);
    item.align = align;
    return item;
  }
  static GridItem WithButton(GridButton button) {
    GridItem item;
    item.buttons.push_back(std::move(button));
    return item;
  }
};

// A record's items belong to the columns by position: item n to column n.
using GridRecord = std::vector<GridItem>;

enum class GridLines : std::uint8_t { None, Solid, Dashed };

// Raised when the left mouse button is released over the button it was pressed on, when the
// focused cell's button is pressed from the keyboard, or when assistive technology presses it.
// From the keyboard and assistive technology the point is the button's lower left corner, where
// a menu opens below it.
struct GridButtonClick {
  int row = -1;     // the row as shown (after sorting)
  int item = -1;    // the item's index in the record, which is its column's index
  int button = -1;  // the button's index in the item
  Point screen;     // where the button was released, in screen pixels
};

}  // namespace ui
