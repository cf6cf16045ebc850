#include "tasks/TaskHallGrid.h"

#include <string>
#include <vector>

#include "net/AnswerReaders.h"
#include "platform/ui/grid/ReportGrid.h"

namespace korvana {
namespace {

// One row's items, refilled for every task: no row builds items, a button or a record of its
// own. Height 0: the button is as high as the row; left-aligned at the start of its cell.
ui::GridRecord EmptyHallRow() {
  ui::GridRecord row(kHallColumnCount);
  row[kHallContact] = ui::GridItem::WithButton({u"联系对方", 80, 0, ui::GridColor{255, 0, 0}});
  return row;
}

// The texts change places with the task's: the row takes them without a copy, and the task,
// thrown away after the fill, takes the previous row's.
void FillHallRow(ui::GridRecord& row, TaskRecord& task) {
  row[kHallPublisher].text.swap(task.ownerUsername);
  row[kHallPrice].text.swap(task.price);
  row[kHallNote].text.swap(task.note);
  row[kHallTime].text.swap(task.createTime);
  row[kHallTaskId].text.swap(task.id);
  row[kHallUserId].text.swap(task.userId);
  row[kHallOwnerQq].text.swap(task.ownerQq);
}

}  // namespace

void SetUpTaskHallGrid(ui::ReportGrid& grid) {
  std::vector<ui::GridColumn> columns;
  columns.reserve(kHallColumns.size());
  for (const HallColumnSetting& column : kHallColumns) {
    const bool shown = columns.size() < static_cast<std::size_t>(kFirstHiddenHallColumn);
    columns.push_back(ui::GridColumn{column.caption, column.width, shown, false, true});
  }
  grid.AddColumns(columns);
  // Rows stay in the service's order; borders may still be dragged.
  grid.SetAllowColumnReorder(false);
  grid.SetAllowColumnSort(false);
  grid.SetNoItemsText(u"没有相关任务。");
  // The member's place survives the refresh every minute.
  grid.SetRecordKey(kHallTaskId);
}

bool FillTaskHallGrid(ui::ReportGrid& grid, std::string_view answer) {
  auto tasks = ReadTaskList(answer);
  if (!tasks) return false;
  grid.RemoveAllRecords();
  ui::GridRecord row = EmptyHallRow();
  for (TaskRecord& task : *tasks) {
    FillHallRow(row, task);
    grid.AddRecord(row);
  }
  grid.Populate();
  return true;
}

}  // namespace korvana
