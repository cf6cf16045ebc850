#include "tasks/CDlgTaskList.h"

#include "platform/ui/TabBar.h"
#include "platform/ui/grid/ReportGrid.h"
#include "res/CDlgTaskListTemplate.h"

namespace korvana {

using namespace CDlgTaskListIds;
namespace {

struct ColumnSetting {
  const char16_t* caption;
  int width;
  bool editable;
  bool visible;
};

// The hidden columns carry what the row's actions send back; the page finds them by caption.
constexpr ColumnSetting kColumns[] = {
    {u"发布人", 200, false, true},   {u"价格", 200, true, true},
    {u"要求", 1000, true, true},     {u"任务状态", 140, false, true},
    {u"创建时间", 300, false, true}, {u"", 100, true, true},
    {u"Id", 0, true, false},         {u"TaskOwnerUsername", 0, true, false},
    {u"TaskId", 0, true, false},     {u"TaskOwnerId", 0, true, false},
};

}  // namespace

CDlgTaskList::CDlgTaskList() : ui::Window(kCDlgTaskListTemplate) {}

void CDlgTaskList::OnInitDialog() {
  SetUpTabs();
  SetUpGrid();
}

void CDlgTaskList::SetUpTabs() {
  ui::TabBar& tabs = Tabs(kPeriodTabs);
  tabs.InsertTab(0, u"今日任务");
  tabs.InsertTab(1, u"历史任务");
  tabs.Select(0);
}

void CDlgTaskList::SetUpGrid() {
  ui::ReportGrid& grid = Grid(kGrid);
  grid.SetAllowEdit(true);
  grid.SetMultipleSelection(false);
  grid.SetNoItemsText(u"没有任务记录");
  grid.SetAllowColumnReorder(false);
  for (const ColumnSetting& column : kColumns) {
    grid.AddColumn(ui::GridColumn{column.caption, column.width, column.visible, column.editable});
  }
}

void CDlgTaskList::OnSize(int width, int height) {
  if (HasControl(kPeriodTabs)) MoveControl(kPeriodTabs, {5, 5, width - 10, 24});
  if (HasControl(kGrid)) MoveControl(kGrid, {5, 25, width - 11, height - 35});
}

}  // namespace korvana
