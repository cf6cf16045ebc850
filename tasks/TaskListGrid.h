#pragma once

// The task management grid: its columns, its rows from a ListTaskItems answer, and finding a
// row's values by column caption. Kept apart from the page so the filling can be measured on
// its own.

#include <array>
#include <string>
#include <string_view>

namespace ui {
class ReportGrid;
}

namespace korvana {

// The grid's columns, in the order they are created; the last four are hidden.
enum TaskListColumn : int {
  kListPublisher,
  kListPrice,
  kListNote,
  kListProgress,
  kListCreateTime,
  kListOperation,
  kListItemId,
  kListTaskOwnerUsername,
  kListTaskId,
  kListTaskOwnerId,
  kListColumnCount,
};
inline constexpr int kFirstHiddenListColumn = kListItemId;

struct ListColumnSetting {
  const char16_t* caption;
  int width;  // a share of the grid's width
  bool editable;
};

// The visible columns fill the grid as 200:200:1000:140:300:100. The hidden ones carry what
// the row's edit and actions send back; the page finds them by caption.
inline constexpr std::array<ListColumnSetting, kListColumnCount> kListColumns = {{
    {u"发布人", 200, false},
    {u"价格", 200, true},
    {u"要求", 1000, true},
    {u"任务状态", 140, false},
    {u"创建时间", 300, false},
    {u"", 100, true},
    {u"Id", 0, true},
    {u"TaskOwnerUsername", 0, true},
    {u"TaskId", 0, true},
    {u"TaskOwnerId", 0, true},
}};

// Captions the page reads a row by.
inline constexpr std::u16string_view kItemIdCaption = u"Id";
inline constexpr std::u16string_view kPriceCaption = u"价格";
inline constexpr std::u16string_view kNoteCaption = u"要求";

// Editing on double click, one selected row, a header that sorts but does not reorder, the ten
// columns and the no-items text.
void SetUpTaskListGrid(ui::ReportGrid& grid);

// Empties the grid and rebuilds every row from the answer, in the answer's order. An answer
// without a root element is no list: the grid stays empty and false comes back.
bool FillTaskListGrid(ui::ReportGrid& grid, std::string_view answer);

// The text of `row` in the first column whose caption matches (letter case aside); empty when
// no column does.
std::u16string CellByCaption(const ui::ReportGrid& grid, int row, std::u16string_view caption);

// Whether a row of the grid holds the item with this id.
bool ListsTaskItem(const ui::ReportGrid& grid, std::u16string_view itemId);

}  // namespace korvana
