#include "tasks/CDlgRoom.h"

#include <utility>

#include "app/AppSettings.h"
#include "app/Session.h"
#include "chat/CDlgNoChat.h"
#include "net/Messages.h"
#include "net/ServiceApi.h"
#include "platform/ui/Application.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/Worker.h"
#include "platform/ui/grid/ReportGrid.h"
#include "res/CDlgRoomTemplate.h"
#include "tasks/TaskHallGrid.h"

namespace korvana {
namespace {

// Publishers who switched chat off are listed with this user id.
constexpr std::u16string_view kChatDisabledUserId = u"0";

void SendToMainWindow(unsigned message) {
  if (ui::Window* mainWindow = ui::Application::MainWindow()) mainWindow->Send(message);
}

}  // namespace

CDlgRoom::CDlgRoom() : ui::Window(kCDlgRoomTemplate), refresh_(std::make_shared<RefreshState>()) {
  OnCommand(kRefreshButton, [this] { Post(UM_REFRESH); });
  OnCommand(kHiddenRefreshButton, [this] { Post(UM_REFRESH); });
  OnCommand(kAutoRefreshBox, [this] { OnAutoRefreshClicked(); });
  OnMessage(UM_REFRESH, [this](ui::WParam, ui::LParam) { return OnRefresh(); });
  OnMessage(UM_ANSWER_READY, [this](ui::WParam, ui::LParam) { return OnAnswerReady(); });
}

CDlgRoom::~CDlgRoom() = default;

void CDlgRoom::OnInitDialog() {
  SetUpGrid();
  SetUpProductSiteLink();
  Post(UM_REFRESH);
  SetChecked(kAutoRefreshBox, true);
  StartAutoRefresh();
}

void CDlgRoom::SetUpGrid() {
  ui::ReportGrid& grid = Grid(kGrid);
  SetUpTaskHallGrid(grid);
  grid.OnButtonClick([this](const ui::GridButtonClick& click) { OnContactClicked(click.row); });
}

void CDlgRoom::SetUpProductSiteLink() {
  const std::u16string& site = Settings().productSite;
  SetText(kProductSiteLink, site);
  SetLinkTarget(kProductSiteLink, site);
}

void CDlgRoom::StartAutoRefresh() { SetTimer(kAutoRefreshTimer, kAutoRefreshPeriodMs); }

void CDlgRoom::OnAutoRefreshClicked() {
  if (IsChecked(kAutoRefreshBox)) {
    StartAutoRefresh();
  } else {
    KillTimer(kAutoRefreshTimer);
  }
}

void CDlgRoom::OnTimer(int id) {
  if (id == kAutoRefreshTimer) Post(UM_REFRESH);
}

void CDlgRoom::OnSize(int width, int height) {
  if (HasControl(kGrid)) MoveControl(kGrid, {5, 105, width - 10, height - 110});
  if (HasControl(kFilterFrame)) MoveControl(kFilterFrame, {5, 5, width - 10, 90});
}

bool CDlgRoom::PreTranslate(const ui::InputMessage& message) {
  bool enterInFilter = message.kind == ui::InputKind::KeyDown && message.key == ui::Key::Enter &&
                       message.target == this && message.controlId == kPriceFilter;
  if (enterInFilter) Post(UM_REFRESH);
  return enterInFilter;
}

// Every trigger starts its own worker; the refresh lock makes them run one after the other.
ui::LResult CDlgRoom::OnRefresh() {
  ui::StartWorker([this, state = refresh_] { ListTasks(state); });
  return 0;
}

void CDlgRoom::ListTasks(const std::shared_ptr<RefreshState>& state) {
  std::lock_guard<std::mutex> hold(state->lock);
  SendToMainWindow(UM_SHOW_WAIT);
  // The edit takes digits only, so the filter goes into the query as it is.
  std::u16string price = Text(kPriceFilter);
  int status = Perform(api::ListTasks(Settings().apiBaseUrl, price), state->answer);
  if (status == 200) {
    Send(UM_ANSWER_READY);
  } else {
    ui::ShowMessageBox(u"获取数据出现错误。");
  }
  SendToMainWindow(UM_HIDE_WAIT);
}

ui::LResult CDlgRoom::OnAnswerReady() {
  // A 200 answer without a root element is not a list: what the grid shows stays as it is.
  FillTaskHallGrid(Grid(kGrid), refresh_->answer);
  return 0;
}

void CDlgRoom::OnContactClicked(int row) {
  if (Session::Instance().Token().empty()) {
    SendToMainWindow(UM_NEED_LOGIN);
    return;
  }
  ui::ReportGrid& grid = Grid(kGrid);
  grid.SelectRow(row);
  grid.SetFocusedRow(row);
  std::u16string userId = grid.ItemText(row, kUserIdColumn);
  std::u16string ownerQq = grid.ItemText(row, kOwnerQqColumn);
  if (userId == kChatDisabledUserId) {
    CDlgNoChat noChat;
    noChat.SetQqNumber(std::move(ownerQq));
    noChat.RunModal();
  }
}

}  // namespace korvana
