/*
 * Drives the task page as a member would, with mouse and key events sent to its Qt widgets, and
 * waits for the page's workers between steps. A test opens the page, loads the list, then clicks
 * or edits cells and reads the grid. A click on an operation button ends in the menu responder,
 * which records the menu in menus_ and answers with menuChoice_. TearDown waits for the workers
 * before it removes the responder and takes down the base fixture.
 */
#include "tests/tasks/TaskListFixture.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QTest>

#include "net/TextHelpers.h"
#include "platform/ui/Application.h"
#include "platform/ui/TabBar.h"
#include "session/AppSettings.h"
#include "session/Messages.h"
#include "session/Session.h"

namespace korvana::test {
void TaskListFixture::SetUp() {
  PageFixture::SetUp();
  // The responder captures `this`, so TearDown has to replace it before the fixture is destroyed.
  ui::SetMenuResponder([this](const std::vector<ui::MenuItem>& items, ui::Point screen) {
    menus_.push_back({items, screen});
    return menuChoice_;
  });
}

// Every request that was started ends first, so that its boxes are recorded in its own test.
void TaskListFixture::TearDown() {
  EXPECT_TRUE(WaitFor([this] { return page_.WorkersRunning() == 0; }));
  QApplication::processEvents();
  ui::SetMenuResponder({});
  PageFixture::TearDown();
}

void TaskListFixture::OpenPage(const std::string& apiBase) {
  AppSettings settings;
  settings.apiBaseUrl = apiBase;
  OpenMainWindow(settings);
  page_.CreateChild(&main_);
  page_.Show();
  ASSERT_TRUE(QTest::qWaitForWindowActive(main_.Widget()));
}

bool TaskListFixture::Load() {
  page_.Send(UM_REFRESH);
  return WaitUntilIdle();
}

bool TaskListFixture::WaitUntilIdle() {
  // With nothing started this is true at once. A caller whose work begins later must first wait
  // for a sign of it, as WaitForReload does by counting "hide".
  return WaitFor([this] {
    return page_.WorkersRunning() == 0 && page_.IsEnabled(CDlgTaskListIds::kPeriodTabs);
  });
}

bool TaskListFixture::ClickTab(int index) {
  page_.Tabs(CDlgTaskListIds::kPeriodTabs).ClickTab(index);
  return WaitUntilIdle();
}

QTableView* TaskListFixture::GridView() const {
  return static_cast<QTableView*>(page_.ControlWidget(CDlgTaskListIds::kGrid));
}

QWidget* TaskListFixture::Viewport() const { return GridView()->viewport(); }

QRect TaskListFixture::CellRect(int row, int column) const {
  QTableView* view = GridView();
  return view->visualRect(view->model()->index(row, column));
}

std::vector<std::u16string> TaskListFixture::ColumnTexts(int column) {
  std::vector<std::u16string> texts;
  for (int row = 0; row < Grid().RowCount(); ++row) texts.push_back(Grid().ItemText(row, column));
  return texts;
}

std::vector<std::string> TaskListFixture::Reported() const {
  std::vector<std::string> events;
  for (const std::string& event : main_.Events()) {
    if (event != "enter") events.push_back(event);
  }
  return events;
}

void TaskListFixture::DoubleClickCell(int row, int column) {
  QPoint at = CellRect(row, column).center();
  QTest::mousePress(Viewport(), Qt::LeftButton, {}, at);
  QTest::mouseRelease(Viewport(), Qt::LeftButton, {}, at);
  QTest::mouseDClick(Viewport(), Qt::LeftButton, {}, at);
  QApplication::processEvents();
}

QLineEdit* TaskListFixture::OpenEditor() const {
  // A closed editor can stay a child of the viewport until Qt deletes it, so only a visible one
  // counts as open.
  for (QLineEdit* editor : Viewport()->findChildren<QLineEdit*>()) {
    if (editor->isVisible()) return editor;
  }
  return nullptr;
}

void TaskListFixture::EditCell(int row, int column, const QString& text) {
  DoubleClickCell(row, column);
  QLineEdit* editor = OpenEditor();
  ASSERT_NE(editor, nullptr) << "no editor on row " << row << ", column " << column;
  // Typed over the selected old text; insert() also takes what the test keyboard cannot type.
  editor->selectAll();
  editor->insert(text);
  // The editor may be deleted from here on, so the wait below looks it up anew and leaves this
  // pointer alone.
  QTest::keyClick(editor, Qt::Key_Return);
  // The delegate commits and closes its editor through the event queue.
  ASSERT_TRUE(WaitFor([this] { return OpenEditor() == nullptr; }));
}

void TaskListFixture::ClickOperation(int row, int choice) {
  // Set before the click, because the responder reads it when the menu opens. It stays in force
  // until the next call.
  menuChoice_ = choice;
  QRect cell = CellRect(row, kListOperation);
  // The button is 40 pixels wide at the left edge of its cell.
  QTest::mouseClick(Viewport(), Qt::LeftButton, {}, QPoint(cell.left() + 20, cell.center().y()));
}

}  // namespace korvana::test
