/*
 * Supplies the window and the dialog templates that tests of the UI layer run against. The
 * constructor registers message and command handlers, and these, like the overridden event
 * methods, note what happened in public members that a test reads afterwards. A callback set by
 * the test runs after the note was made. The handlers hold the object's address, so the window
 * must stay where it was built.
 */
#include "SampleWindow.h"

#include "platform/ui/Application.h"

namespace sample {

namespace {

using ui::ControlKind;
using ui::ControlTemplate;
namespace cs = ui::cs;
namespace ds = ui::ds;

// A row gives id, kind, x, y, width, height, text and style. The geometry is in dialog units:
// kFrame at 7,42 with 330 by 24 becomes 11,68 with 495 by 39 pixels.
constexpr ControlTemplate kMainControls[] = {
    {kDigits, ControlKind::Edit, 40, 7, 111, 14, u"", cs::DigitsOnly | cs::AutoHScroll},
    {kPassword, ControlKind::Edit, 40, 28, 111, 14, u"", cs::Password | cs::AutoHScroll},
    {kNotes, ControlKind::Edit, 359, 7, 157, 74, u"",
     cs::MultiLine | cs::ReadOnly | cs::VScroll | cs::HScroll | cs::WantReturn | cs::Border},
    {kChatInput, ControlKind::Edit, 7, 184, 334, 34, u"", cs::MultiLine | cs::VScroll | cs::Border},
    {kRemember, ControlKind::CheckBox, 157, 30, 40, 10, u"记住我", 0},
    {kGrid, ControlKind::ReportGrid, 7, 70, 334, 100, u"", cs::StaticEdge},
    {kSubmit, ControlKind::DefPushButton, 270, 224, 72, 14, u"发送消息", 0},
    {kPlain, ControlKind::PushButton, 156, 7, 50, 14, u"免费注册", 0},
    {kPicture, ControlKind::PictureButton, 420, 110, 55, 49, u"接单大厅", cs::Checkable},
    {kLabel, ControlKind::Static, 361, 129, 83, 8, u"***", 0},
    {kFrame, ControlKind::GroupBox, 7, 42, 330, 24, u"条件筛选", 0},
    {kLink, ControlKind::Link, 449, 180, 119, 14, u"http://127.0.0.1/", 0},
    {kProgress, ControlKind::ProgressBar, 17, 230, 200, 10, u"", cs::Border},
    {kTabs, ControlKind::TabBar, 359, 90, 157, 13, u"", cs::Visible},
    {kHidden, ControlKind::PushButton, 168, 50, 50, 14, u"手动刷新", cs::Hidden},
    {kDisabled, ControlKind::PushButton, 220, 50, 50, 14, u"停用", cs::Disabled},
    {ui::kNoId, ControlKind::Static, 7, 9, 28, 8, u"手机号:", 0},
    {ui::kNoId, ControlKind::Static, 15, 30, 20, 8, u"密码:", 0},
};

constexpr ControlTemplate kPageControls[] = {
    {kDigits, ControlKind::Edit, 10, 10, 100, 14, u"", cs::AutoHScroll},
    {kPlain, ControlKind::PushButton, 120, 10, 50, 14, u"确定 / 刷新", 0},
};

constexpr ControlTemplate kPopupControls[] = {
    {ui::kNoId, ControlKind::Static, 84, 12, 99, 8, u"正在检查新版本，请稍候 ...", 0},
};

}  // namespace

const ui::DialogTemplate& MainTemplate() {
  static const ui::DialogTemplate dialog{
      900,
      u"Korvana  -  样例",
      673,
      301,
      ds::Popup | ds::Caption | ds::SysMenu | ds::MinimizeBox | ds::ModalFrame | ds::AppWindow,
      kMainControls};
  return dialog;
}

const ui::DialogTemplate& PageTemplate() {
  static const ui::DialogTemplate dialog{901, u"", 200, 60, ds::Child, kPageControls};
  return dialog;
}

const ui::DialogTemplate& PopupTemplate() {
  static const ui::DialogTemplate dialog{902,           u"", 269, 33, ds::Popup | ds::ThinBorder,
                                         kPopupControls};
  return dialog;
}

SampleWindow::SampleWindow(const ui::DialogTemplate& dialogTemplate) : ui::Window(dialogTemplate) {
  // Returns a handler that carries its own copy of message, since record itself is gone once the
  // constructor ends.
  auto record = [this](unsigned message) {
    return [this, message](ui::WParam wParam, ui::LParam lParam) -> ui::LResult {
      // Noted before onRecord runs: a callback that opens a message box, and so lets further
      // messages in, still leaves the entries in order of arrival.
      handled.push_back({message, wParam, lParam, ui::Application::IsUiThread()});
      if (onRecord) onRecord(message, wParam, lParam);
      return 0;
    };
  };
  OnMessage(kRecordMessage, record(kRecordMessage));
  // Leaves no entry in handled. wParam is converted first so that a negative lParam adds up as
  // signed: 5 and -7 give -2.
  OnMessage(kAddMessage, [](ui::WParam wParam, ui::LParam lParam) -> ui::LResult {
    return static_cast<ui::LResult>(wParam) + lParam;
  });
  // Clicks on controls outside this list leave no trace in commands.
  for (int id : {kSubmit, kPlain, kPicture, kRemember, kHidden, kDisabled}) {
    OnCommand(id, [this, id] { commands.push_back(id); });
  }
}

void SampleWindow::OnInitDialog() {
  ++initCount;
  if (onInit) onInit();
}

void SampleWindow::OnTimer(int id) {
  ++timerTicks[id];
  if (onTimer) onTimer(id);
}

void SampleWindow::OnSize(int width, int height) { sizes.emplace_back(width, height); }

void SampleWindow::OnPaint(ui::Painter& painter) {
  ++paintCount;
  ui::Rect client = ClientRect();
  painter.FillRect({525, 0, 2, client.height}, 207, 207, 207);
}

bool SampleWindow::PreTranslate(const ui::InputMessage& message) {
  // Noted before swallow is asked, so a swallowed message is listed too. Without a swallow
  // callback the message goes on.
  hooked.push_back(message);
  return swallow && swallow(message);
}

void SampleWindow::OnOk() {
  ++okCount;
  ui::Window::OnOk();
}

void SampleWindow::OnCancel() {
  ++cancelCount;
  // For a modeless window the base class only hides it, so it can be shown and cancelled again.
  ui::Window::OnCancel();
}

}  // namespace sample
