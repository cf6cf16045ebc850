#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "platform/ui/WindowRef.h"

namespace ui {

class Window;

enum class MessageBoxButtons { Ok, OkCancel };
enum class MessageBoxIcon { Exclamation, Information, Question, Error };

struct MessageBoxRequest {
  std::u16string text;
  std::u16string caption;
  MessageBoxButtons buttons = MessageBoxButtons::Ok;
  MessageBoxIcon icon = MessageBoxIcon::Exclamation;
  // The window the box is about, when the caller named one and it still existed when the box
  // came up.
  const Window* raisedBy = nullptr;
};

// Shows a message box owned by the application's main window (or by a modal dialog running over
// it, which would block a box beneath it) and waits for the answer: kOk, or
// kCancel (also when an OK/Cancel box is closed). Callable from any thread: a worker waits until
// the member answered. The text is plain text. While the box is open the UI thread keeps handling
// sent and posted messages and timers.
int ShowMessageBox(std::u16string_view text, std::u16string_view caption = u"Korvana",
                   MessageBoxButtons buttons = MessageBoxButtons::Ok,
                   MessageBoxIcon icon = MessageBoxIcon::Exclamation);

// The same, for a box about one window: owned by `raisedBy` and centred over it while that window
// still exists and is shown (also when there is no main window yet, at start-up). A worker names
// the window by its handle; the window itself may be named on the UI thread.
int ShowMessageBox(const WindowRef& raisedBy, std::u16string_view text,
                   std::u16string_view caption = u"Korvana",
                   MessageBoxButtons buttons = MessageBoxButtons::Ok,
                   MessageBoxIcon icon = MessageBoxIcon::Exclamation);
int ShowMessageBox(const Window* raisedBy, std::u16string_view text,
                   std::u16string_view caption = u"Korvana",
                   MessageBoxButtons buttons = MessageBoxButtons::Ok,
                   MessageBoxIcon icon = MessageBoxIcon::Exclamation);

// The seam for tests: while a responder is set, no box appears; the responder gets each request
// on the UI thread and its return value is the answer. An empty function restores real boxes.
using MessageBoxResponder = std::function<int(const MessageBoxRequest&)>;
void SetMessageBoxResponder(MessageBoxResponder responder);

}  // namespace ui
