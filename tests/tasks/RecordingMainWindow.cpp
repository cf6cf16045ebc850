#include "tests/tasks/RecordingMainWindow.h"

#include <algorithm>

#include "session/Messages.h"

namespace korvana::test {
namespace {

// Large enough to hold the task hall page at its template size.
const ui::DialogTemplate kMainTemplate = {
    0, u"Korvana", 723, 343, ui::ds::Popup | ui::ds::Caption | ui::ds::Visible, {},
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
