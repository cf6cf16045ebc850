/*
 * Wraps a borrowed QTabBar and reports the member's tab changes. The bar's currentChanged signal
 * leads to Notify, which runs the handler; InsertTab and Select silence that signal.
 */
#include "platform/ui/TabBar.h"

#include <QSignalBlocker>
#include <QTabBar>

#include "platform/ui/qt/Text.h"

namespace ui {

using detail::ToQString;
using detail::ToU16;

TabBar::TabBar(QTabBar& bar) : bar_(bar) {
  // Only the member's own choice notifies; the program's changes go through QSignalBlocker.
  QObject::connect(&bar_, &QTabBar::currentChanged, &bar_, [this](int) { Notify(); });
}

void TabBar::InsertTab(int index, std::u16string_view text) {
  // The first tab inserted becomes the current one, which would otherwise notify.
  QSignalBlocker quiet(&bar_);
  bar_.insertTab(index, ToQString(text));
}

int TabBar::Count() const { return bar_.count(); }

std::u16string TabBar::TabText(int index) const { return ToU16(bar_.tabText(index)); }

int TabBar::Selected() const { return bar_.currentIndex(); }

void TabBar::Select(int index) {
  QSignalBlocker quiet(&bar_);
  bar_.setCurrentIndex(index);
}

void TabBar::OnSelectionChanged(std::function<void()> handler) { onChanged_ = std::move(handler); }

void TabBar::ClickTab(int index) {
  if (!bar_.isEnabled() || index < 0 || index >= bar_.count()) return;
  // Signals stay on here. Clicking the tab that is already selected changes nothing and so does
  // not notify.
  bar_.setCurrentIndex(index);
}

void TabBar::Notify() {
  if (onChanged_) {
    // Runs a copy, so the handler may replace itself through OnSelectionChanged while it runs.
    auto handler = onChanged_;
    handler();
  }
}

}  // namespace ui
