#pragma once

#include <atomic>
#include <functional>
#include <map>
#include <span>
#include <thread>
#include <vector>

#include "platform/ui/DialogTemplate.h"
#include "platform/ui/Painter.h"
#include "platform/ui/Window.h"

// A small window that carries the layer through the tests: one control of every kind, a message
// map that records what it handled, a hook the test can steer.
namespace sample {

enum : int {
  kDigits = 1001,
  kPassword = 1002,
  kNotes = 1003,      // multi-line, want-return, read-only, scroll bars
  kChatInput = 1004,  // multi-line without want-return
  kRemember = 1005,
  kGrid = 1006,
  kSubmit = 1007,  // the default button
  kPlain = 1008,
  kPicture = 1009,
  kLabel = 1010,
  kFrame = 1011,
  kLink = 1012,
  kProgress = 1013,
  kTabs = 1014,
  kHidden = 1015,
  kDisabled = 1016,
};

inline constexpr unsigned kRecordMessage = 0x400 + 1;
inline constexpr unsigned kAddMessage = 0x400 + 2;

const ui::DialogTemplate& MainTemplate();   // 673 x 301, every control kind, top-level
const ui::DialogTemplate& PageTemplate();   // a child page with an edit and a button
const ui::DialogTemplate& PopupTemplate();  // no caption, thin border, no buttons

struct Handled {
  unsigned message;
  ui::WParam wParam;
  ui::LParam lParam;
  bool onUiThread;
};

class SampleWindow : public ui::Window {
 public:
  explicit SampleWindow(const ui::DialogTemplate& dialogTemplate = MainTemplate());

  // What the window saw, on the UI thread.
  std::vector<Handled> handled;
  std::vector<int> commands;
  std::vector<ui::InputMessage> hooked;
  std::map<int, int> timerTicks;
  std::vector<std::pair<int, int>> sizes;
  int initCount = 0;
  int okCount = 0;
  int cancelCount = 0;
  int paintCount = 0;
  int activateCount = 0;

  // Steering from the test.
  std::function<bool(const ui::InputMessage&)> swallow;
  std::function<void()> onInit;
  std::function<void(unsigned, ui::WParam, ui::LParam)> onRecord;
  std::function<void(int)> onTimer;

  using ui::Window::OnCommand;
  using ui::Window::OnMessage;
  using ui::Window::OnPayloadMessage;

 protected:
  void OnInitDialog() override;
  void OnTimer(int id) override;
  void OnSize(int width, int height) override;
  void OnActivate() override { ++activateCount; }
  void OnPaint(ui::Painter& painter) override;
  bool PreTranslate(const ui::InputMessage& message) override;
  void OnOk() override;
  void OnCancel() override;
};

}  // namespace sample
