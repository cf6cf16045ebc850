#pragma once

// The grid's records, packed: the texts of all records share one buffer, every item is a small
// fixed-size entry, and equal button sets (the same contact button on every row) are kept once.
// A grid of 100,000 records then costs about as much memory as its texts.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/grid/GridTypes.h"

namespace ui {

// A view of one stored item; valid until the store changes.
struct GridCell {
  std::u16string_view text;
  std::optional<GridColor> textColor;
  GridAlign align = GridAlign::Left;
  const std::vector<GridButton>* buttons = nullptr;  // nullptr for a text item
};

class GridStore {
 public:
  void Add(const GridRecord& record);
  // The records go in before record `before` (0 ... RecordCount()); later records move up.
  void Insert(int before, const std::vector<GridRecord>& records);
  void Clear();
  // Gives back the room that growing left unused, once the records are complete.
  void Compact();

  int RecordCount() const { return static_cast<int>(recordStart_.size()) - 1; }
  int ItemCount(int record) const;
  std::optional<GridCell> Cell(int record, int item) const;
  std::u16string_view Text(int record, int item) const;
  void SetText(int record, int item, std::u16string_view text);
  void SetTextColor(int record, int item, std::optional<GridColor> color);

 private:
  // 16 bytes per item.
  struct Entry {
    std::uint32_t textStart = 0;
    std::uint32_t textLength = 0;
    std::uint32_t look = 0;       // alignment << kAlignShift | kHasColour | 0xRRGGBB
    std::uint32_t buttonSet = 0;  // 1 + index into buttonSets_, or 0 for a text item
  };
  static constexpr std::uint32_t kHasColour = 1u << 24;
  static constexpr int kAlignShift = 25;

  Entry Pack(const GridItem& item);
  const Entry* Find(int record, int item) const;
  std::uint32_t ButtonSetOf(const std::vector<GridButton>& buttons);

  std::u16string texts_;
  std::vector<Entry> entries_;
  std::vector<std::uint32_t> recordStart_{0};  // first entry of each record, and one past the last
  std::vector<std::vector<GridButton>> buttonSets_;
};

}  // namespace ui
