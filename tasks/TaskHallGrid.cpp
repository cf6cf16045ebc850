#include "tasks/TaskHallGrid.h"

#include <iterator>
#include <string>
#include <vector>

#include "net/AnswerReaders.h"
#include "platform/ui/grid/ReportGrid.h"

namespace korvana {
namespace {

ui::GridRecord HallRow(TaskRecord& task) {
  ui::GridRecord row;
  row.reserve(kHallColumns.size());
  row.push_back(ui::GridItem::Text(std::move(task.ownerUsername)));
  row.push_back(ui::GridItem::Text(std::move(task.price)));
  row.push_back(ui::GridItem::Text(std::move(task.note)));
  row.push_back(ui::GridItem::Text(std::move(task.createTime)));
  // Height 0: as high as the row; left-aligned at the start of its cell.
  row.push_back(ui::GridItem::WithButton({u"联系对方", 80, 0, ui::GridColor{255, 0, 0}}));
  row.push_back(ui::GridItem::Text(std::move(task.id)));
  row.push_back(ui::GridItem::Text(std::move(task.userId)));
  row.push_back(ui::GridItem::Text(std::move(task.ownerQq)));
  return row;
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
  for (TaskRecord& task : *tasks) grid.AddRecord(HallRow(task));
  grid.Populate();
  return true;
}

}  // namespace korvana
