#include "tasks/TaskListGrid.h"

#include <optional>
#include <string>
#include <vector>

#include "net/AnswerReaders.h"
#include "net/TextHelpers.h"
#include "platform/ui/grid/ReportGrid.h"
#include "tasks/TaskStatus.h"

namespace korvana {
namespace {

struct Progress {
  std::u16string text;
  std::optional<ui::GridColor> color;  // none: the grid's default
};

// A status the service may add later is shown as it came, so the member still sees something
// true; the row keeps its one cell per column either way.
Progress ProgressOf(std::u16string status) {
  if (status.empty() || status == TaskStatus::kInProgress) return {u"进行中", std::nullopt};
  if (status == TaskStatus::kPaid) return {u"已付款", ui::GridColor{51, 153, 0}};
  if (status == TaskStatus::kReceived) return {u"已收货", ui::GridColor{51, 0, 255}};
  return {std::move(status), std::nullopt};
}

ui::GridRecord TaskListRow(TaskItemRecord& item) {
  ui::GridRecord row;
  row.reserve(kListColumns.size());
  row.push_back(ui::GridItem::Text(item.taskOwnerUsername));
  row.push_back(ui::GridItem::Text(std::move(item.price)));
  row.push_back(ui::GridItem::Text(std::move(item.note)));
  Progress progress = ProgressOf(std::move(item.status));
  ui::GridItem progressItem = ui::GridItem::Text(std::move(progress.text));
  progressItem.textColor = progress.color;
  row.push_back(std::move(progressItem));
  row.push_back(ui::GridItem::Text(std::move(item.createTime)));
  // Height 0: as high as the row.
  row.push_back(ui::GridItem::WithButton({u"操作", 40, 0, ui::GridColor{255, 0, 0}, true}));
  row.push_back(ui::GridItem::Text(std::move(item.id)));
  row.push_back(ui::GridItem::Text(std::move(item.taskOwnerUsername)));
  row.push_back(ui::GridItem::Text(std::move(item.taskId)));
  row.push_back(ui::GridItem::Text(std::move(item.taskOwnerId)));
  return row;
}

// The first column whose caption matches, letter case aside; -1 when none does.
int ColumnByCaption(const ui::ReportGrid& grid, std::u16string_view caption) {
  for (int column = 0; column < grid.ColumnCount(); ++column) {
    if (EqualsIgnoringAsciiCase(grid.Column(column).caption, caption)) return column;
  }
  return -1;
}

}  // namespace

void SetUpTaskListGrid(ui::ReportGrid& grid) {
  grid.SetAllowEdit(true);
  grid.SetMultipleSelection(false);
  grid.SetNoItemsText(u"没有任务记录");
  // A header click still sorts, and borders may be dragged.
  grid.SetAllowColumnReorder(false);
  std::vector<ui::GridColumn> columns;
  columns.reserve(kListColumns.size());
  for (const ListColumnSetting& column : kListColumns) {
    const bool shown = columns.size() < static_cast<std::size_t>(kFirstHiddenListColumn);
    columns.push_back(ui::GridColumn{column.caption, column.width, shown, column.editable});
  }
  grid.AddColumns(columns);
  // The member's place survives the reload after each change.
  grid.SetRecordKey(ColumnByCaption(grid, kItemIdCaption));
}

bool FillTaskListGrid(ui::ReportGrid& grid, std::string_view answer) {
  grid.RemoveAllRecords();
  auto items = ReadTaskItemList(answer);
  if (items) {
    for (TaskItemRecord& item : *items) grid.AddRecord(TaskListRow(item));
  }
  grid.Populate();
  return items.has_value();
}

std::u16string CellByCaption(const ui::ReportGrid& grid, int row, std::u16string_view caption) {
  const int column = ColumnByCaption(grid, caption);
  return column < 0 ? std::u16string() : grid.ItemText(row, column);
}

bool ListsTaskItem(const ui::ReportGrid& grid, std::u16string_view itemId) {
  const int column = ColumnByCaption(grid, kItemIdCaption);
  if (column < 0) return false;
  for (int row = 0; row < grid.RowCount(); ++row) {
    if (grid.ItemText(row, column) == itemId) return true;
  }
  return false;
}

}  // namespace korvana
