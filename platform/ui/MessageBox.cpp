/*
 * Shows a message box and returns the answer as kOk or kCancel. The overloads narrow down to the
 * one that takes a WindowRef, which copies the texts into a request and moves to the UI thread.
 * There a responder, if set, answers in place of the box; otherwise ShowRealBox picks an owner,
 * builds the box and waits in its own event loop. The responder is the only state shared between
 * threads, and responderLock guards it.
 */
#include "platform/ui/MessageBox.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <mutex>

#include "platform/ui/Application.h"
#include "platform/ui/Types.h"
#include "platform/ui/Window.h"
#include "platform/ui/qt/Text.h"
#include "platform/ui/qt/UiThread.h"

namespace ui {

namespace {

std::mutex responderLock;
MessageBoxResponder responder;

// Returns a copy, so the lock is free again before the responder runs. A responder may therefore
// call SetMessageBoxResponder itself without deadlock.
MessageBoxResponder CurrentResponder() {
  std::lock_guard lock(responderLock);
  return responder;
}

QMessageBox::Icon QtIcon(MessageBoxIcon icon) {
  switch (icon) {
    case MessageBoxIcon::Information:
      return QMessageBox::Information;
    case MessageBoxIcon::Question:
      return QMessageBox::Question;
    case MessageBoxIcon::Error:
      return QMessageBox::Critical;
    case MessageBoxIcon::Exclamation:
      break;
  }
  return QMessageBox::Warning;
}

// The window the box is about while it is on screen; else a modal dialog that is running (a box
// owned by a window beneath it would be blocked by it); else the main window.
QWidget* BoxOwner(const Window* raisedBy) {
  // isVisible is false for a page inside a hidden window, so such a page does not become the
  // owner.
  if (raisedBy != nullptr && raisedBy->Widget() != nullptr && raisedBy->Widget()->isVisible()) {
    return raisedBy->Widget();
  }
  if (QWidget* modal = QApplication::activeModalWidget()) return modal;
  Window* mainWindow = Application::MainWindow();
  if (mainWindow != nullptr && mainWindow->Widget() != nullptr) return mainWindow->Widget();
  return nullptr;
}

int ShowRealBox(const MessageBoxRequest& request) {
  QWidget* owner = BoxOwner(request.raisedBy);
  QMessageBox box(QtIcon(request.icon), detail::ToQString(request.caption),
                  detail::ToQString(request.text), QMessageBox::NoButton, owner);
  box.setTextFormat(Qt::PlainText);
  QPushButton* ok = box.addButton(QStringLiteral("确定"), QMessageBox::AcceptRole);
  box.setDefaultButton(ok);
  // Esc and the close box count as the escape button. With OK alone that is ok, so closing gives
  // kOk; with OK/Cancel it is moved to cancel below, so closing gives kCancel.
  box.setEscapeButton(ok);
  if (request.buttons == MessageBoxButtons::OkCancel) {
    QPushButton* cancel = box.addButton(QStringLiteral("取消"), QMessageBox::RejectRole);
    box.setEscapeButton(cancel);
  }
  // Modal to its owner only, as the platform's boxes are; other top-level windows stay usable.
  if (owner != nullptr) box.setWindowModality(Qt::WindowModal);
  box.exec();
  return box.clickedButton() == ok ? kOk : kCancel;
}

}  // namespace

int ShowMessageBox(std::u16string_view text, std::u16string_view caption, MessageBoxButtons buttons,
                   MessageBoxIcon icon) {
  return ShowMessageBox(nullptr, text, caption, buttons, icon);
}

int ShowMessageBox(const WindowRef& raisedBy, std::u16string_view text, std::u16string_view caption,
                   MessageBoxButtons buttons, MessageBoxIcon icon) {
  MessageBoxRequest request{std::u16string(text), std::u16string(caption), buttons, icon};
  return detail::CallOnUiThread([&] {
    // Resolved here and not on the caller's thread: windows are destroyed on the UI thread, so the
    // pointer cannot go stale between this line and the choice of owner.
    request.raisedBy = raisedBy.Get();
    if (MessageBoxResponder answer = CurrentResponder()) return answer(request);
    return ShowRealBox(request);
  });
}

int ShowMessageBox(const Window* raisedBy, std::u16string_view text, std::u16string_view caption,
                   MessageBoxButtons buttons, MessageBoxIcon icon) {
  // Ref() is called on the caller's thread, before the move to the UI thread, so a window that is
  // passed must still exist at this point.
  return ShowMessageBox(raisedBy != nullptr ? raisedBy->Ref() : WindowRef(), text, caption, buttons,
                        icon);
}

void SetMessageBoxResponder(MessageBoxResponder newResponder) {
  std::lock_guard lock(responderLock);
  responder = std::move(newResponder);
}

}  // namespace ui
