/*
 * Puts an icon with a tooltip, a menu and a click handler in the desktop's tray. Show has the
 * picture read on a worker and queues the rest back to the UI thread, where the icon is set and
 * shown. Choose and Click go through the same Qt signals as real input, so they reach the same
 * handlers.
 */
#include "platform/ui/TrayIcon.h"

#include <QAction>
#include <QApplication>
#include <QIcon>
#include <QMenu>
#include <QPointer>
#include <QSystemTrayIcon>
#include <utility>

#include "platform/ui/Worker.h"
#include "platform/ui/qt/IconPictures.h"
#include "platform/ui/qt/Text.h"

namespace ui {

using detail::ToQString;
using detail::ToU16;

TrayIcon::TrayIcon(std::string_view iconResource)
    : iconResource_(iconResource),
      menu_(std::make_unique<QMenu>()),
      icon_(std::make_unique<QSystemTrayIcon>()) {
  // The tray icon does not take ownership of the menu; menu_ keeps it and must outlive the icon.
  icon_->setContextMenu(menu_.get());
  QObject::connect(
      icon_.get(), &QSystemTrayIcon::activated, [this](QSystemTrayIcon::ActivationReason reason) {
        bool click = reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::DoubleClick;
        if (click && onClick_) onClick_();
      });
}

// The icon goes before the menu it shows.
TrayIcon::~TrayIcon() { icon_.reset(); }

bool TrayIcon::Available() { return QSystemTrayIcon::isSystemTrayAvailable(); }

// The picture is decoded on a worker (nothing is, where there is no tray), and the icon appears
// when it is ready.
bool TrayIcon::Show() {
  if (!Available()) return false;
  // Set at once, so IsShown tells that showing was asked for, even while the picture is still
  // being read.
  shown_ = true;
  StartWorker([icon = QPointer<QSystemTrayIcon>(icon_.get()), path = ToQString(iconResource_)] {
    QList<QImage> pictures = detail::ReadIconPictures(path);
    QMetaObject::invokeMethod(
        qApp,
        [icon, pictures] {
          // The TrayIcon may have been destroyed while the picture was read. The check is made on
          // the UI thread, where the icon is also destroyed, so it holds for the lines after it.
          if (icon.isNull()) return;
          icon->setIcon(detail::IconOf(pictures));
          icon->show();
        },
        Qt::QueuedConnection);
  });
  return true;
}

bool TrayIcon::IsShown() const { return shown_; }

void TrayIcon::SetToolTip(std::u16string_view text) { icon_->setToolTip(ToQString(text)); }

std::u16string TrayIcon::ToolTip() const { return ToU16(icon_->toolTip()); }

void TrayIcon::SetMenu(const std::vector<MenuItem>& items, std::function<void(int id)> onCommand) {
  onCommand_ = std::move(onCommand);
  // Deletes the old actions, which the menu owns, and their connections with them.
  menu_->clear();
  for (const MenuItem& item : items) {
    // Both conditions are needed: an item with id 0 and a text is an ordinary item.
    if (item.id == 0 && item.text.empty()) {
      menu_->addSeparator();
      continue;
    }
    QAction* action = menu_->addAction(ToQString(item.text));
    action->setData(item.id);
    QObject::connect(action, &QAction::triggered, menu_.get(), [this, id = item.id] {
      if (onCommand_) onCommand_(id);
    });
  }
}

void TrayIcon::OnClick(std::function<void()> handler) { onClick_ = std::move(handler); }

void TrayIcon::Choose(int id) {
  for (QAction* action : menu_->actions()) {
    // A separator carries no data, which reads as 0; without the first test Choose(0) could stop
    // at a separator.
    if (!action->isSeparator() && action->data().toInt() == id) {
      action->trigger();
      return;
    }
  }
}

void TrayIcon::Click() { emit icon_->activated(QSystemTrayIcon::Trigger); }

}  // namespace ui
