#pragma once

#include <functional>
#include <string>
#include <string_view>

class QTabBar;

namespace ui {

// The tab control of a window (ControlKind::TabBar), reached with Window::Tabs(id). UI thread
// only; enable and disable it with Window::Enable.
class TabBar {
 public:
  explicit TabBar(QTabBar& bar);

  void InsertTab(int index, std::u16string_view text);
  int Count() const;
  std::u16string TabText(int index) const;

  // The selected tab's index, -1 without tabs. Select changes it without notifying, as a
  // program's own change of selection does.
  int Selected() const;
  void Select(int index);

  // Runs after the member chose another tab (click or keys), not after Select or InsertTab.
  void OnSelectionChanged(std::function<void()> handler);

  // Selects a tab as the member's click does, notifying. For tests and simulated clicks.
  void ClickTab(int index);

 private:
  void Notify();

  QTabBar& bar_;
  std::function<void()> onChanged_;
};

}  // namespace ui
