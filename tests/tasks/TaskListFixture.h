#pragma once

// The task management page as the member sees it: a page inside the recording main window
// (PageFixture), with the operation menu answered through the window layer's seam and recorded.

#include <QLineEdit>
#include <QRect>
#include <QString>
#include <QTableView>
#include <string>
#include <vector>

#include "platform/ui/Menu.h"
#include "platform/ui/grid/ReportGrid.h"
#include "res/CDlgTaskListTemplate.h"
#include "tasks/CDlgTaskList.h"
#include "tasks/TaskListGrid.h"
#include "tests/tasks/PageFixture.h"

namespace korvana::test {

struct ShownMenu {
  std::vector<ui::MenuItem> items;
  ui::Point screen;
};

class TaskListFixture : public PageFixture {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Shows the main window with the page in it, talking to apiBase. The page loads nothing yet.
  void OpenPage(const std::string& apiBase);
  // Asks for the list as the main window's "任务管理" button does, and waits until it is shown.
  [[nodiscard]] bool Load();
  // Waits until no worker of the page runs and the tabs are enabled again.
  [[nodiscard]] bool WaitUntilIdle();
  // The member's click on a tab; waits for the load it starts.
  [[nodiscard]] bool ClickTab(int index);

  ui::ReportGrid& Grid() { return page_.Grid(CDlgTaskListIds::kGrid); }
  QTableView* GridView() const;
  QWidget* Viewport() const;
  QRect CellRect(int row, int column) const;  // in viewport coordinates
  std::vector<std::u16string> ColumnTexts(int column);
  // What the main window was told and shown, without the Enter keys that passed it.
  std::vector<std::string> Reported() const;

  // Press, release, double-click press, release on the cell.
  void DoubleClickCell(int row, int column);
  QLineEdit* OpenEditor() const;  // the in-place editor while one is open
  // Double-clicks the cell, types `text` over its contents and commits with Enter.
  void EditCell(int row, int column, const QString& text);

  // Clicks the row's "操作" button; the menu that opens is answered with `choice` (0: dismissed).
  void ClickOperation(int row, int choice);

  CDlgTaskList page_;
  std::vector<ShownMenu> menus_;
  int menuChoice_ = 0;
};

}  // namespace korvana::test
