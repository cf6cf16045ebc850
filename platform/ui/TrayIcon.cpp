#include "platform/ui/TrayIcon.h"

#include <QAction>
#include <QIcon>
#include <QMenu>
#include <QSystemTrayIcon>
#include <utility>

#include "platform/ui/qt/Text.h"

namespace ui {

using detail::ToQString;
using detail::ToU16;

TrayIcon::TrayIcon(std::string_view iconResource)
    : menu_(std::make_unique<QMenu>()),
      icon_(std::make_unique<QSystemTrayIcon>(QIcon(ToQString(iconResource)))) {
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

bool TrayIcon::Show() {
  if (!Available()) return false;
  icon_->show();
  return true;
}

bool TrayIcon::IsShown() const { return icon_->isVisible(); }

void TrayIcon::SetToolTip(std::u16string_view text) { icon_->setToolTip(ToQString(text)); }

std::u16string TrayIcon::ToolTip() const { return ToU16(icon_->toolTip()); }

void TrayIcon::SetMenu(const std::vector<MenuItem>& items, std::function<void(int id)> onCommand) {
  onCommand_ = std::move(onCommand);
  menu_->clear();
  for (const MenuItem& item : items) {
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
    if (!action->isSeparator() && action->data().toInt() == id) {
      action->trigger();
      return;
    }
  }
}

void TrayIcon::Click() { emit icon_->activated(QSystemTrayIcon::Trigger); }

}  // namespace ui
