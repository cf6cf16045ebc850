/*
 * Drives the task hall through its real widgets and follows its loads through the events that
 * main_ records. OpenHall has to come first: it puts the settings in place, creates the page
 * inside the main window and waits for the first load. After that a test types or clicks, waits
 * for a higher number of ended loads and reads the grid.
 */
#include "tests/tasks/HallFixture.h"

#include <QAbstractButton>
#include <QAbstractItemModel>
#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QTimer>

#include "net/TextHelpers.h"
#include "platform/ui/Application.h"
#include "res/CDlgRoomTemplate.h"
#include "session/AppSettings.h"
#include "session/Session.h"

namespace korvana::test {
// Every load that was started ends first, so that its boxes are recorded in its own test.
void HallFixture::TearDown() {
  // Messages still queued are delivered first; a load whose "show" has not arrived yet would let
  // the two counts match too early.
  QApplication::processEvents();
  EXPECT_TRUE(WaitFor([this] { return main_.Count("show") == main_.Count("hide"); }));
  PageFixture::TearDown();
}

void HallFixture::OpenHall(const std::string& apiBase) {
  AppSettings settings;
  settings.apiBaseUrl = apiBase;
  settings.productSite = u"https://www.korvana.example.org";
  OpenMainWindow(settings);
  room_.CreateChild(&main_);
  room_.Show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(main_.Widget()));
  ASSERT_TRUE(WaitForLoads(1));
}

// The count runs from the start of the recording, not from this call: OpenHall has already waited
// for 1, so a test that causes one more load waits for 2.
bool HallFixture::WaitForLoads(int count) {
  return WaitFor([this, count] { return LoadsEnded() >= count; });
}

void HallFixture::TypeInFilter(const QString& keys) {
  auto* filter = static_cast<QLineEdit*>(room_.ControlWidget(CDlgRoomIds::kPriceFilter));
  filter->setFocus();
  QTest::keyClicks(filter, keys);
}

QTableView* HallFixture::GridView() const {
  return static_cast<QTableView*>(room_.ControlWidget(CDlgRoomIds::kGrid));
}

void HallFixture::ClickContact(int row) {
  QTableView* view = GridView();
  // visualRect gives viewport coordinates, which is why the click goes to the viewport and not to
  // the view.
  QRect cell = view->visualRect(view->model()->index(row, kHallContact));
  // The button is 80 pixels wide at the left edge of its cell.
  QTest::mouseClick(view->viewport(), Qt::LeftButton, {},
                    QPoint(cell.left() + 40, cell.center().y()));
}

std::optional<NoChatShown> HallFixture::ClickContactReadingNoChat(int row) {
  std::optional<NoChatShown> shown;
  QTimer closer;
  closer.setInterval(10);
  // The click below does not return while the dialog is open, so the dialog is read and closed
  // from this timer, which fires inside the dialog's own event loop. Without a dialog the timer
  // ends with the function and the result stays empty.
  QObject::connect(&closer, &QTimer::timeout, [&] {
    for (QWidget* window : QApplication::topLevelWidgets()) {
      if (!window->isVisible() || window->windowTitle() != QStringLiteral("对方禁用聊天功能")) {
        continue;
      }
      // Stopped before the button is clicked, so that no later tick handles the same dialog again.
      closer.stop();
      auto* qq = window->findChild<QLineEdit*>();
      shown = NoChatShown{qq->text(), qq->isReadOnly()};
      for (auto* button : window->findChildren<QAbstractButton*>()) {
        // Synthetic mouse input would queue behind the click that opened the dialog.
        if (button->text() == QStringLiteral("关闭窗口")) button->click();
      }
    }
  });
  closer.start();
  ClickContact(row);  // returns when the dialog has ended
  return shown;
}

std::vector<std::u16string> HallFixture::ColumnTexts(int column) {
  std::vector<std::u16string> texts;
  for (int row = 0; row < Grid().RowCount(); ++row) texts.push_back(Grid().ItemText(row, column));
  return texts;
}

}  // namespace korvana::test
