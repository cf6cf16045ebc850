#pragma once

// The task hall's grid: its columns, and its rows from a ListTasks answer. Kept apart from the
// page so the filling can be measured on its own.

#include <array>
#include <string_view>

namespace ui {
class ReportGrid;
}

namespace korvana {

// The grid's columns, in the order they are created; the last three are hidden.
enum HallColumn : int {
  kHallPublisher,
  kHallPrice,
  kHallNote,
  kHallTime,
  kHallContact,
  kHallTaskId,
  kHallUserId,
  kHallOwnerQq,
  kHallColumnCount,
};
inline constexpr int kFirstHiddenHallColumn = kHallTaskId;

struct HallColumnSetting {
  const char16_t* caption;
  int width;  // a share of the grid's width
};

// Widths are shares of the grid's width: the visible columns fill it as 200:300:1000:300:200.
inline constexpr std::array<HallColumnSetting, kHallColumnCount> kHallColumns = {{
    {u"发布人", 200},
    {u"价格", 300},
    {u"要求", 1000},
    {u"时间", 300},
    {u"", 200},
    {u"TASK_ID", 0},
    {u"USER_ID", 0},
    {u"OWNER_QQ", 0},
}};

// The eight columns (the last three hidden), a header that neither sorts nor reorders, and the
// no-items text.
void SetUpTaskHallGrid(ui::ReportGrid& grid);

// Rebuilds every row from the answer, in the answer's order. An answer without a root element
// is no list: the grid is left as it was and false comes back.
bool FillTaskHallGrid(ui::ReportGrid& grid, std::string_view answer);

}  // namespace korvana
