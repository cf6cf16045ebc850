#pragma once

#include <string>

#include "platform/ui/TrayIcon.h"
#include "platform/ui/WindowRef.h"

namespace ui {
class Window;
}

namespace korvana {

class ChatAlerts;

// Korvana in the desktop's tray while the client runs: the tooltip counts the unread
// conversations, a click shows the main window, and the menu shows it or ends the program.
// Where the desktop has no tray nothing is shown, and the program behaves as without it.
// Closing the main window still ends the program. User-interface thread.
class AppTray {
 public:
  static constexpr int kShowMainWindow = 1;
  static constexpr int kQuit = 2;

  // Before `alerts` goes; the main window may go first.
  AppTray(const ui::Window& mainWindow, ChatAlerts& alerts);
  ~AppTray();
  AppTray(const AppTray&) = delete;
  AppTray& operator=(const AppTray&) = delete;

  ui::TrayIcon& Icon() { return icon_; }

  // "Korvana", and the number of unread conversations when there are any.
  static std::u16string ToolTipFor(int unreadConversations);

 private:
  void ShowMainWindow();
  void Quit();

  ui::WindowRef mainWindow_;
  ChatAlerts& alerts_;
  ui::TrayIcon icon_;
};

}  // namespace korvana
