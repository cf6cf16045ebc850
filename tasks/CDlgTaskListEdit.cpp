#include <string>

#include "net/ServiceApi.h"
#include "platform/ui/Application.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/grid/ReportGrid.h"
#include "res/CDlgTaskListTemplate.h"
#include "session/AppSettings.h"
#include "session/Messages.h"
#include "session/Session.h"
#include "tasks/CDlgTaskList.h"
#include "tasks/TaskListGrid.h"

namespace korvana {

using namespace CDlgTaskListIds;
// The grid has stored the new text already, and the row being edited is still the focused one
// (also when the member commits by clicking another row: the edit is committed before the focus
// moves).
void CDlgTaskList::OnItemEdited() {
  const ui::ReportGrid& grid = Grid(kGrid);
  const int row = grid.FocusedRow();
  std::u16string itemId = CellByCaption(grid, row, kItemIdCaption);
  std::u16string price = CellByCaption(grid, row, kPriceCaption);
  std::u16string note = CellByCaption(grid, row, kNoteCaption);
  StartCountedWorker([itemId, price, note](const ui::WindowRef& page, RequestState& state) {
    EditTaskItem(page, state, itemId, price, note);
  });
}

// A refused edit is said so and the list loaded again: otherwise the grid would go on showing
// a text that the service never kept.
void CDlgTaskList::EditTaskItem(const ui::WindowRef& page, RequestState& state,
                                const std::u16string& itemId, const std::u16string& price,
                                const std::u16string& note) {
  std::lock_guard hold(state.lock);
  ui::SendToMainWindow(UM_SHOW_WAIT);
  std::string answer;
  const bool saved = Perform(api::EditTaskItem(Settings().apiBaseUrl, Session::Instance().Token(),
                                               itemId, price, note),
                             answer) == 200;
  if (!saved) ui::ShowMessageBox(u"修改未能保存，请重试。");
  ui::SendToMainWindow(UM_HIDE_WAIT);
  if (!saved) page.Send(UM_REFRESH);
}

}  // namespace korvana
