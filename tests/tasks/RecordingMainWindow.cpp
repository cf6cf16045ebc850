#include "tests/tasks/RecordingMainWindow.h"

#include <algorithm>

#include "res/CKorvanaDlgTemplate.h"
#include "session/Messages.h"

namespace korvana::test {
namespace {

// The hall button of the real main window, hidden so that it never covers a page.
constexpr ui::ControlTemplate kControls[] = {
    {CKorvanaDlgIds::kTaskHallButton, ui::ControlKind::PushButton, 0, 0, 40, 14, u"接单大厅",
     ui::cs::Hidden},
};

// Large enough to hold each task page at its template size.
const ui::DialogTemplate kMainTemplate = {
    0, u"Korvana", 723, 343, ui::ds::Popup | ui::ds::Caption | ui::ds::Visible, kControls,
};

}  // namespace

RecordingMainWindow::RecordingMainWindow() : ui::Window(kMainTemplate) {
  auto record = [this](const char* event) {
    return [this, event](ui::WParam, ui::LParam) -> ui::LResult {
      events_.emplace_back(event);
      return 0;
    };
  };
  OnMessage(UM_SHOW_WAIT, record("show"));
  OnMessage(UM_HIDE_WAIT, record("hide"));
  OnMessage(UM_NEED_LOGIN, record("login"));
  OnCommand(CKorvanaDlgIds::kTaskHallButton, [this] {
    events_.emplace_back("hall");
    if (hallAction_) hallAction_();
  });
}

int RecordingMainWindow::Count(const std::string& event) const {
  return static_cast<int>(std::count(events_.begin(), events_.end(), event));
}

bool RecordingMainWindow::PreTranslate(const ui::InputMessage& message) {
  if (message.kind == ui::InputKind::KeyDown && message.key == ui::Key::Enter) {
    events_.emplace_back("enter");
  }
  return false;
}

}  // namespace korvana::test
