/*
 * Shows a popup menu on the UI thread and returns the chosen id, or lets an installed responder
 * answer in its place.
 */
#include "platform/ui/Menu.h"

#include <QAction>
#include <QMenu>
#include <mutex>

#include "platform/ui/qt/Text.h"
#include "platform/ui/qt/UiThread.h"

namespace ui {

namespace {

std::mutex responderLock;
MenuResponder responder;

// Returns a copy, so the responder runs with the lock released and may itself call
// SetMenuResponder without deadlock.
MenuResponder CurrentResponder() {
  std::lock_guard lock(responderLock);
  return responder;
}

int ShowRealMenu(const std::vector<MenuItem>& items, Point screen) {
  QMenu menu;
  for (const MenuItem& item : items) {
    if (item.id == 0 && item.text.empty()) {
      menu.addSeparator();
    } else {
      // Plain text: '&' would otherwise mark a shortcut letter.
      QString text = detail::ToQString(item.text).replace(QChar('&'), QStringLiteral("&&"));
      menu.addAction(text)->setData(item.id);
    }
  }
  // Runs a nested event loop until the menu closes; a null action means it was dismissed, so an
  // item with text and id 0 would look the same.
  QAction* chosen = menu.exec(QPoint(screen.x, screen.y));
  return chosen != nullptr ? chosen->data().toInt() : 0;
}

}  // namespace

int TrackPopupMenu(const std::vector<MenuItem>& items, Point screen) {
  return detail::CallOnUiThread([&] {
    if (MenuResponder answer = CurrentResponder()) return answer(items, screen);
    return ShowRealMenu(items, screen);
  });
}

void SetMenuResponder(MenuResponder newResponder) {
  std::lock_guard lock(responderLock);
  responder = std::move(newResponder);
}

}  // namespace ui
