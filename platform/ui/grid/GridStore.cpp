#include "platform/ui/grid/GridStore.h"

namespace ui {

void GridStore::Add(const GridRecord& record) {
  for (const GridItem& item : record) entries_.push_back(Pack(item));
  recordStart_.push_back(static_cast<std::uint32_t>(entries_.size()));
}

// The texts go to the end of the buffer as always; only the entries and the record starts move.
void GridStore::Insert(int before, const std::vector<GridRecord>& records) {
  if (before < 0 || before > RecordCount() || records.empty()) return;
  std::vector<Entry> packed;
  std::vector<std::uint32_t> starts;
  const std::uint32_t at = recordStart_[before];
  for (const GridRecord& record : records) {
    starts.push_back(at + static_cast<std::uint32_t>(packed.size()));
    for (const GridItem& item : record) packed.push_back(Pack(item));
  }
  const auto added = static_cast<std::uint32_t>(packed.size());
  entries_.insert(entries_.begin() + at, packed.begin(), packed.end());
  for (std::size_t i = before; i < recordStart_.size(); ++i) recordStart_[i] += added;
  recordStart_.insert(recordStart_.begin() + before, starts.begin(), starts.end());
}

GridStore::Entry GridStore::Pack(const GridItem& item) {
  Entry entry;
  entry.textStart = static_cast<std::uint32_t>(texts_.size());
  entry.textLength = static_cast<std::uint32_t>(item.text.size());
  texts_ += item.text;
  if (item.textColor) {
    const GridColor& c = *item.textColor;
    entry.look = kHasColour | (std::uint32_t{c.r} << 16) | (std::uint32_t{c.g} << 8) | c.b;
  }
  entry.look |= static_cast<std::uint32_t>(item.align) << kAlignShift;
  if (!item.buttons.empty()) entry.buttonSet = ButtonSetOf(item.buttons);
  return entry;
}

// Windows put the same buttons on every row, so the sets kept last are the ones to compare with;
// looking only at a few keeps a grid of many different sets from a quadratic fill.
std::uint32_t GridStore::ButtonSetOf(const std::vector<GridButton>& buttons) {
  constexpr std::size_t kLookBack = 4;
  std::size_t first = buttonSets_.size() > kLookBack ? buttonSets_.size() - kLookBack : 0;
  for (std::size_t i = buttonSets_.size(); i > first; --i) {
    if (buttonSets_[i - 1] == buttons) return static_cast<std::uint32_t>(i);
  }
  buttonSets_.push_back(buttons);
  return static_cast<std::uint32_t>(buttonSets_.size());
}

// Gives the memory back: an emptied grid may stay empty for long.
void GridStore::Clear() {
  std::u16string().swap(texts_);
  std::vector<Entry>().swap(entries_);
  std::vector<std::uint32_t>{0}.swap(recordStart_);
  std::vector<std::vector<GridButton>>().swap(buttonSets_);
}

void GridStore::Compact() {
  texts_.shrink_to_fit();
  entries_.shrink_to_fit();
  recordStart_.shrink_to_fit();
}

int GridStore::ItemCount(int record) const {
  if (record < 0 || record >= RecordCount()) return 0;
  return static_cast<int>(recordStart_[record + 1] - recordStart_[record]);
}

const GridStore::Entry* GridStore::Find(int record, int item) const {
  if (item < 0 || item >= ItemCount(record)) return nullptr;
  return &entries_[recordStart_[record] + item];
}

std::optional<GridCell> GridStore::Cell(int record, int item) const {
  const Entry* entry = Find(record, item);
  if (entry == nullptr) return std::nullopt;
  GridCell cell;
  cell.text = std::u16string_view(texts_).substr(entry->textStart, entry->textLength);
  if (entry->look & kHasColour) {
    cell.textColor = GridColor{static_cast<std::uint8_t>(entry->look >> 16),
                               static_cast<std::uint8_t>(entry->look >> 8),
                               static_cast<std::uint8_t>(entry->look)};
  }
  cell.align = static_cast<GridAlign>(entry->look >> kAlignShift);
  if (entry->buttonSet != 0) cell.buttons = &buttonSets_[entry->buttonSet - 1];
  return cell;
}

std::u16string_view GridStore::Text(int record, int item) const {
  const Entry* entry = Find(record, item);
  if (entry == nullptr) return {};
  return std::u16string_view(texts_).substr(entry->textStart, entry->textLength);
}

// An edited text that does not fit where the old one was goes to the end of the buffer; the few
// characters left behind are given back with the next refill.
void GridStore::SetText(int record, int item, std::u16string_view text) {
  if (item < 0 || item >= ItemCount(record)) return;
  Entry& entry = entries_[recordStart_[record] + item];
  if (text.size() > entry.textLength) {
    entry.textStart = static_cast<std::uint32_t>(texts_.size());
    texts_.append(text);
  } else {
    texts_.replace(entry.textStart, text.size(), text);
  }
  entry.textLength = static_cast<std::uint32_t>(text.size());
}

void GridStore::SetTextColor(int record, int item, std::optional<GridColor> color) {
  if (item < 0 || item >= ItemCount(record)) return;
  Entry& entry = entries_[recordStart_[record] + item];
  entry.look &= ~(kHasColour | 0xFFFFFFu);
  if (color) {
    entry.look |=
        kHasColour | (std::uint32_t{color->r} << 16) | (std::uint32_t{color->g} << 8) | color->b;
  }
}

}  // namespace ui
