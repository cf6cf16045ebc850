#pragma once

// The task hall's grid: its columns, and its rows from a ListTasks answer. Kept apart from the
// page so the filling can be measured on its own.

#include <string_view>

namespace ui {
class ReportGrid;
}

namespace korvana {

// The eight columns (the last three hidden), a header that neither sorts nor reorders, and the
// no-items text.
void SetUpTaskHallGrid(ui::ReportGrid& grid);

// Rebuilds every row from the answer, in the answer's order. An answer without a root element
// is no list: the grid is left as it was and false comes back.
bool FillTaskHallGrid(ui::ReportGrid& grid, std::string_view answer);

}  // namespace korvana
