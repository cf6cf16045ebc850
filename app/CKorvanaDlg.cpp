#include "app/CKorvanaDlg.h"

#include <string>
#include <utility>

#include "platform/ui/Painter.h"
#include "platform/ui/grid/ReportGrid.h"
#include "res/CDlgRoomTemplate.h"
#include "res/CKorvanaDlgTemplate.h"
#include "session/Messages.h"

namespace korvana {

using namespace CKorvanaDlgIds;
namespace {

struct NavigationPicture {
  int button;
  const char* resource;
  int width;
  int height;
};

// In the order the buttons are set up.
constexpr NavigationPicture kPictures[] = {
    {CKorvanaDlgIds::kTaskHallButton, ":/pictures/132.png", 50, 49},
    {CKorvanaDlgIds::kPublishButton, ":/pictures/139.png", 50, 50},
    {CKorvanaDlgIds::kTaskManagementButton, ":/pictures/140.png", 60, 60},
    {CKorvanaDlgIds::kPersonalCentreButton, ":/pictures/141.png", 50, 50},
    {CKorvanaDlgIds::kLoginButton, ":/pictures/142.png", 50, 52},
};

constexpr int kStripRight = 107;  // exclusive
constexpr int kSeparatorLeft = 105;

}  // namespace

CKorvanaDlg::CKorvanaDlg()
    : ui::Window(kCKorvanaDlgTemplate),
      onlineCount_(std::make_shared<OnlinePoller::StoredAnswer>()) {
  RegisterNavigation();
  RegisterPolling();
  RegisterMessages();
}

void CKorvanaDlg::OnInitDialog() {
  onlineCount_->Replace("0");
  SetIcon(":/icon/korvana.ico");
  SetUpButtons();
  CreatePages();
  room_.Show();
  StartOnlinePoller();
  if (readyReport_)
    room_.WhenFirstLoadEnds([this](CDlgRoom::FirstLoad outcome) { ReportReady(outcome); });
}

void CKorvanaDlg::SetUpButtons() {
  for (const NavigationPicture& picture : kPictures) {
    SetPicture(picture.button, picture.resource, picture.width, picture.height);
    if (picture.button == kTaskHallButton) SetChecked(kTaskHallButton, true);
  }
}

// The hall is the page shown first: only it is built before the first paint. The other pages
// are built the first time they are shown or handed something (BuildPage), and from then on
// only shown and hidden.
void CKorvanaDlg::CreatePages() {
  login_.CreateModeless(this);
  // Not owned by the main window, so that it never blocks it.
  loading_.CreateModeless(nullptr);
  BuildPage(room_);
}

void CKorvanaDlg::BuildPage(ui::Window& page) {
  if (page.Exists() || !Exists()) return;
  page.CreateChild(this);
  ui::Rect client = ClientRect();
  page.Move({kPageAreaLeft, 0, client.width - kPageAreaLeft, client.height});
  page.Invalidate();
}

void CKorvanaDlg::OnPaint(ui::Painter& painter) {
  ui::Rect client = ClientRect();
  painter.FillRect({0, 0, kStripRight, client.height}, 191, 223, 223);
  painter.FillRect({kSeparatorLeft, 0, kStripRight - kSeparatorLeft, client.height}, 207, 207, 207);
}

void CKorvanaDlg::ReportWhenHallReady(std::function<void(const std::string& line)> report) {
  readyReport_ = std::move(report);
}

// A loaded hall is ready once its rows are on the screen; a failed load has nothing to show.
void CKorvanaDlg::ReportReady(CDlgRoom::FirstLoad outcome) {
  if (outcome != CDlgRoom::FirstLoad::kLoaded) {
    readyReport_("korvana: task hall failed to load");
    return;
  }
  ui::ReportGrid& grid = room_.Grid(CDlgRoomIds::kGrid);
  grid.AfterNextPaint([this, &grid] {
    readyReport_("korvana: task hall shows " + std::to_string(grid.RowCount()) + " tasks");
  });
}

}  // namespace korvana
