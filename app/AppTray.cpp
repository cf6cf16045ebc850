/*
 * Connects the tray icon to the unread count and the main window. ChatAlerts calls back with each
 * new count and the tooltip follows; click and menu act on the window through its handle.
 */
#include "app/AppTray.h"

#include "chat/ChatAlerts.h"
#include "platform/ui/Types.h"
#include "platform/ui/Window.h"

namespace korvana {

AppTray::AppTray(const ui::Window& mainWindow, ChatAlerts& alerts)
    : mainWindow_(mainWindow.Ref()), alerts_(alerts), icon_(":/icon/korvana.ico") {
  icon_.SetToolTip(ToolTipFor(alerts_.UnreadConversations()));
  icon_.SetMenu({{kShowMainWindow, u"显示主窗口"}, {kQuit, u"退出"}}, [this](int id) {
    if (id == kShowMainWindow) ShowMainWindow();
    if (id == kQuit) Quit();
  });
  icon_.OnClick([this] { ShowMainWindow(); });
  alerts_.OnUnreadChanged([this](int count) { icon_.SetToolTip(ToolTipFor(count)); });
  icon_.Show();
}

// The callback holds this object's address, so it is taken back before the object goes.
AppTray::~AppTray() { alerts_.OnUnreadChanged({}); }

std::u16string AppTray::ToolTipFor(int unreadConversations) {
  if (unreadConversations <= 0) return u"Korvana";
  std::string count = std::to_string(unreadConversations);
  return u"Korvana - " + std::u16string(count.begin(), count.end()) + u" 个会话有未读消息";
}

void AppTray::ShowMainWindow() {
  // Get gives null once the window is gone; the click then does nothing.
  if (ui::Window* window = mainWindow_.Get()) window->ShowRestored();
}

// As the close box does: the main window's run ends, and with it the program.
void AppTray::Quit() {
  if (ui::Window* window = mainWindow_.Get()) window->EndDialog(ui::kCancel);
}

}  // namespace korvana
