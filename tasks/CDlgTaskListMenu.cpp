#include <string>
#include <utility>

#include "net/ServiceApi.h"
#include "platform/ui/Application.h"
#include "platform/ui/Menu.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/grid/ReportGrid.h"
#include "res/CDlgTaskListTemplate.h"
#include "res/TaskProcessMenuTemplate.h"
#include "session/AppSettings.h"
#include "session/Messages.h"
#include "session/Session.h"
#include "tasks/CDlgTaskList.h"
#include "tasks/TaskListGrid.h"
#include "tasks/TaskStatus.h"

namespace korvana {

using namespace CDlgTaskListIds;
namespace {

void NotAvailableYet() { ui::ShowMessageBox(u"此功能待加入。"); }

}  // namespace

// The item is fixed when its button is clicked and travels with the command: the menu and the
// delete confirmation keep handling messages, so a reload may land while either is open and
// leave the focus on another row.
void CDlgTaskList::OnOperationButton(const ui::GridButtonClick& click) {
  if (click.row < 0 || click.item < 0 || click.button != 0) return;
  ui::ReportGrid& grid = Grid(kGrid);
  grid.SelectRow(click.row);
  grid.SetFocusedRow(click.row);
  const std::u16string itemId = CellByCaption(grid, click.row, kItemIdCaption);
  RunMenuCommand(ui::TrackPopupMenu(TaskProcessMenu(), click.screen), itemId);
}

// command: the menu's choice, 0 when it was dismissed.
void CDlgTaskList::RunMenuCommand(int command, const std::u16string& itemId) {
  switch (command) {
    case kTaskInfoCommand:
    case kReportCommand:
      NotAvailableYet();
      return;
    case kInProgressCommand:
      StartStatusChange(itemId, TaskStatus::kInProgress);
      return;
    case kPaidCommand:
      StartStatusChange(itemId, TaskStatus::kPaid);
      return;
    case kReceivedCommand:
      StartStatusChange(itemId, TaskStatus::kReceived);
      return;
    case kDeleteCommand:
      OnDeleteCommand(itemId);
      return;
    default:
      return;
  }
}

void CDlgTaskList::OnDeleteCommand(const std::u16string& itemId) {
  if (!ListsTaskItem(Grid(kGrid), itemId)) return;
  int answer = ui::ShowMessageBox(this, u"是否确定删除此条任务？", u"删除确认",
                                  ui::MessageBoxButtons::OkCancel);
  if (answer == ui::kOk) StartStatusChange(itemId, TaskStatus::kDelete);
}

// Sent as chosen, also when the row shows that state already; but not for an item that a reload
// has taken out of the list meanwhile.
void CDlgTaskList::StartStatusChange(const std::u16string& itemId, std::u16string status) {
  if (!ListsTaskItem(Grid(kGrid), itemId)) return;
  StartCountedWorker(
      [itemId, status = std::move(status)](const ui::WindowRef& page, RequestState& state) {
        SetTaskItemStatus(page, state, itemId, status);
      });
}

// The lock is held until the reload has been asked for, so a status change never overlaps
// another one or an edit of this page.
void CDlgTaskList::SetTaskItemStatus(const ui::WindowRef& page, RequestState& state,
                                     const std::u16string& itemId, const std::u16string& status) {
  std::lock_guard hold(state.lock);
  ui::SendToMainWindow(UM_SHOW_WAIT);
  std::string answer;
  const int result = Perform(
      api::SetTaskItemStatus(Settings().apiBaseUrl, Session::Instance().Token(), itemId, status),
      answer);
  ui::SendToMainWindow(UM_HIDE_WAIT);
  if (result == 200) page.Send(UM_REFRESH);
}

}  // namespace korvana
