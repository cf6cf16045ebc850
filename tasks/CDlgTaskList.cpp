#include "tasks/CDlgTaskList.h"

#include <string>
#include <utility>

#include "net/ServiceApi.h"
#include "platform/ui/Application.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/TabBar.h"
#include "platform/ui/Worker.h"
#include "platform/ui/grid/ReportGrid.h"
#include "res/CDlgTaskListTemplate.h"
#include "session/AppSettings.h"
#include "session/Messages.h"
#include "session/Session.h"
#include "tasks/TaskListGrid.h"

namespace korvana {

using namespace CDlgTaskListIds;
CDlgTaskList::CDlgTaskList()
    : ui::Window(kCDlgTaskListTemplate), requests_(std::make_shared<RequestState>()) {
  OnMessage(UM_REFRESH, [this](ui::WParam, ui::LParam) { return OnRefresh(); });
  OnPayloadMessage<std::string>(UM_ANSWER_READY,
                                [this](std::string& answer) { return OnAnswerReady(answer); });
  OnMessage(UM_LIST_LOADED, [this](ui::WParam, ui::LParam) { return OnListLoaded(); });
}

CDlgTaskList::~CDlgTaskList() = default;

// Nothing is loaded here: the main window asks for the first list when it shows the page.
void CDlgTaskList::OnInitDialog() {
  SetUpTabs();
  ui::ReportGrid& grid = Grid(kGrid);
  SetUpTaskListGrid(grid);
  grid.OnValueChanged([this](int, int, const std::u16string&) { OnItemEdited(); });
  grid.OnButtonClick([this](const ui::GridButtonClick& click) { OnOperationButton(click); });
}

void CDlgTaskList::SetUpTabs() {
  ui::TabBar& tabs = Tabs(kPeriodTabs);
  tabs.InsertTab(0, u"今日任务");
  tabs.InsertTab(1, u"历史任务");
  tabs.Select(0);
  tabs.OnSelectionChanged([this] { Send(UM_REFRESH); });
}

void CDlgTaskList::OnSize(int width, int height) {
  if (HasControl(kPeriodTabs)) MoveControl(kPeriodTabs, {5, 5, width - 10, 24});
  if (HasControl(kGrid)) MoveControl(kGrid, {5, 25, width - 11, height - 35});
}

// The operation menu is the only way to a row's actions: no right-button press reaches the
// grid or the tabs.
bool CDlgTaskList::PreTranslate(const ui::InputMessage& message) {
  return message.kind == ui::InputKind::RightButtonDown ||
         message.kind == ui::InputKind::RightButtonDoubleClick;
}

void CDlgTaskList::StartCountedWorker(PageWork work) {
  ++requests_->running;
  ui::StartWorker([page = Ref(), state = requests_, work = std::move(work)] {
    work(page, *state);
    --state->running;
  });
}

// The request is formed here, with the tab selected now, and handed over; the tabs stay off
// until the load has ended, so the period cannot change under it.
ui::LResult CDlgTaskList::OnRefresh() {
  Enable(kPeriodTabs, false);
  const int date = Tabs(kPeriodTabs).Selected();
  Request request = api::ListTaskItems(Settings().apiBaseUrl, Session::Instance().Token(), date);
  StartCountedWorker([request = std::move(request)](const ui::WindowRef& page, RequestState&) {
    ListTaskItems(page, request);
  });
  return 0;
}

// Takes no lock: loads may overlap, and the last answer to arrive fills the grid. The wait
// dialog of a list load is posted, so it never holds up the load.
void CDlgTaskList::ListTaskItems(const ui::WindowRef& page, const Request& request) {
  ui::PostToMainWindow(UM_SHOW_WAIT);
  std::string answer;
  if (Perform(request, answer) == 200) {
    page.SendWith(UM_ANSWER_READY, std::move(answer));
  } else {
    ui::ShowMessageBox(u"未知错误");
  }
  ui::PostToMainWindow(UM_HIDE_WAIT);
  page.Send(UM_LIST_LOADED);
}

// A 200 answer that is no list leaves the grid empty, with its no-items text.
ui::LResult CDlgTaskList::OnAnswerReady(const std::string& answer) {
  FillTaskListGrid(Grid(kGrid), answer);
  return 0;
}

ui::LResult CDlgTaskList::OnListLoaded() {
  Enable(kPeriodTabs, true);
  return 0;
}

}  // namespace korvana
