#include "tasks/CDlgRoom.h"

#include <optional>
#include <utility>

#include "chat/CDlgNoChat.h"
#include "net/ServiceApi.h"
#include "net/TextHelpers.h"
#include "platform/ui/Application.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/Worker.h"
#include "platform/ui/grid/ReportGrid.h"
#include "res/CDlgRoomTemplate.h"
#include "session/AppSettings.h"
#include "session/Messages.h"
#include "session/Session.h"
#include "tasks/TaskHallGrid.h"

namespace korvana {

using namespace CDlgRoomIds;
namespace {

// Publishers who switched chat off are listed with this user id.
constexpr std::u16string_view kChatDisabledUserId = u"0";

}  // namespace

CDlgRoom::CDlgRoom() : ui::Window(kCDlgRoomTemplate), refresh_(std::make_shared<RefreshState>()) {
  OnCommand(kRefreshButton, [this] { Post(UM_REFRESH); });
  OnCommand(kHiddenRefreshButton, [this] { Post(UM_REFRESH); });
  OnCommand(kAutoRefreshBox, [this] { OnAutoRefreshClicked(); });
  OnMessage(UM_REFRESH, [this](ui::WParam wParam, ui::LParam) { return OnRefresh(wParam); });
  OnPayloadMessage<std::string>(UM_ANSWER_READY,
                                [this](std::string& answer) { return OnAnswerReady(answer); });
  OnMessage(UM_FIRST_LOAD_ENDED, [this](ui::WParam, ui::LParam) { return OnFirstLoadEnded(); });
}

CDlgRoom::~CDlgRoom() = default;

void CDlgRoom::WhenFirstLoadEnds(std::function<void(FirstLoad)> ended) {
  firstLoadEnded_ = std::move(ended);
}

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
  const std::u16string site = Settings().productSite;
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
  if (id == kAutoRefreshTimer) Post(UM_REFRESH, kUnasked);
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

// The refresh lock makes the workers run one after the other; a trigger while one already waits
// for the lock is left to that one.
ui::LResult CDlgRoom::OnRefresh(ui::WParam unasked) {
  if (refresh_->inFlight.load() >= 2) return 0;
  ++refresh_->inFlight;
  ui::StartWorker([page = Ref(), state = refresh_, unasked] { ListTasks(page, *state, unasked); });
  return 0;
}

// A page that has gone asks the service nothing and reports nothing.
void CDlgRoom::ListTasks(const ui::WindowRef& page, RefreshState& state, ui::WParam unasked) {
  std::lock_guard<std::mutex> hold(state.lock);
  ui::SendToMainWindow(UM_SHOW_WAIT, unasked);
  // The edit takes digits only, so the filter goes into the query as it is.
  std::optional<std::u16string> price = page.Text(kPriceFilter);
  int status = 0;
  bool loaded = false;
  if (price) {
    std::string answer;
    status = Perform(api::ListTasks(Settings().apiBaseUrl, *price), answer);
    if (status == 200) {
      loaded = page.SendWith(UM_ANSWER_READY, std::move(answer)) && state.answerWasList;
    }
  }
  FirstLoad running = FirstLoad::kRunning;
  if (state.firstLoad.compare_exchange_strong(running,
                                              loaded ? FirstLoad::kLoaded : FirstLoad::kFailed)) {
    page.Post(UM_FIRST_LOAD_ENDED);
  }
  if (price && status != 200) ui::ShowMessageBox(u"获取数据出现错误。");
  // Done before the wait dialog goes, so that whoever sees the load end may trigger the next.
  --state.inFlight;
  ui::SendToMainWindow(UM_HIDE_WAIT);
}

ui::LResult CDlgRoom::OnAnswerReady(const std::string& answer) {
  // A 200 answer without a root element is not a list: what the grid shows stays as it is.
  refresh_->answerWasList = FillTaskHallGrid(Grid(kGrid), answer);
  return 0;
}

ui::LResult CDlgRoom::OnFirstLoadEnded() {
  if (firstLoadEnded_) std::exchange(firstLoadEnded_, nullptr)(FirstLoadOutcome());
  return 0;
}

void CDlgRoom::OnContactClicked(int row) {
  if (Session::Instance().Token().empty()) {
    ui::SendToMainWindow(UM_NEED_LOGIN);
    return;
  }
  ui::ReportGrid& grid = Grid(kGrid);
  grid.SelectRow(row);
  grid.SetFocusedRow(row);
  std::u16string userId = grid.ItemText(row, kHallUserId);
  // A publisher without chat is named by QQ number only, whatever the row says of the task.
  if (userId == kChatDisabledUserId) {
    CDlgNoChat noChat;
    noChat.SetQqNumber(grid.ItemText(row, kHallOwnerQq));
    noChat.RunModal();
    return;
  }
  // A row made from text between the records names no task and no publisher: there is nobody
  // to talk to, and a chat window for nobody could only fail to send.
  if (userId.empty() || grid.ItemText(row, kHallTaskId).empty()) return;
  // Ids are compared without regard to letter case.
  if (EqualsIgnoringAsciiCase(Session::Instance().UserId(), userId)) {
    ui::ShowMessageBox(u"亲，这是你自己发布的任务，不能联系自己。");
    return;
  }
  chatWindows_.Open(userId, grid.ItemText(row, kHallPublisher), grid.ItemText(row, kHallTaskId));
}

}  // namespace korvana
