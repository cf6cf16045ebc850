#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/Menu.h"

class QMenu;
class QSystemTrayIcon;

namespace ui {

// The program's icon in the desktop's tray (a StatusNotifierItem where the desktop has a watcher
// for them, an embedded icon elsewhere), with a tooltip, a context menu and a click. UI thread.
// Where the desktop has no tray, the icon is never shown and nothing else changes.
class TrayIcon {
 public:
  // A picture from the program's resources (":/..."); the icon starts hidden.
  explicit TrayIcon(std::string_view iconResource);
  ~TrayIcon();
  TrayIcon(const TrayIcon&) = delete;
  TrayIcon& operator=(const TrayIcon&) = delete;

  static bool Available();  // the desktop has a tray now

  // Shows the icon where the desktop has a tray, as soon as its picture is decoded; false, and
  // nothing shown, where it has none.
  bool Show();
  bool IsShown() const;

  void SetToolTip(std::u16string_view text);
  std::u16string ToolTip() const;

  // The context menu's items; `onCommand` gets the id of the item chosen.
  void SetMenu(const std::vector<MenuItem>& items, std::function<void(int id)> onCommand);
  // A click (or double click) on the icon itself.
  void OnClick(std::function<void()> handler);

  // What the member does, for tests: choosing a menu item by id (an item of the menu only), and
  // clicking the icon.
  void Choose(int id);
  void Click();

 private:
  std::string iconResource_;
  bool shown_ = false;
  std::unique_ptr<QMenu> menu_;
  std::unique_ptr<QSystemTrayIcon> icon_;
  std::function<void(int)> onCommand_;
  std::function<void()> onClick_;
};

}  // namespace ui
