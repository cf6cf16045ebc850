// Every flow of the client with the keyboard alone, against the demo service: key events go to
// whatever holds the focus, and Tab is the only way from one control to the next.

#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QTableView>
#include <QTest>

#include "app/CKorvanaDlg.h"
#include "chat/CDlgChatBox.h"
#include "platform/ui/Application.h"
#include "platform/ui/Menu.h"
#include "platform/ui/grid/ReportGrid.h"
#include "res/CDlgChatBoxTemplate.h"
#include "res/CDlgLoginTemplate.h"
#include "res/CDlgRoomTemplate.h"
#include "res/CDlgTaskEditTemplate.h"
#include "res/CDlgTaskListTemplate.h"
#include "res/CKorvanaDlgTemplate.h"
#include "tasks/ChatWindowRegistry.h"
#include "tasks/TaskHallGrid.h"
#include "tasks/TaskListGrid.h"
#include "tests/fixtures/WindowTestSupport.h"

namespace korvana::test {
namespace {

constexpr char16_t kAccount[] = u"13800138001";
constexpr char16_t kPassword[] = u"demo1234";

QWidget* Focused() { return QApplication::focusWidget(); }

// The test platform has no window manager to hand the keyboard back when a window goes: the
// window the member turns to is made active as the desktop would.
// An owned window counts as active while its owner is, so the test waits for the application's
// own active window.
bool Activate(ui::Window& window) {
  QWidget* widget = window.Widget();
  widget->activateWindow();
  QApplication::setActiveWindow(widget);
  return QTest::qWaitFor([widget] { return QApplication::activeWindow() == widget; }, 5000);
}

void Press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
  if (QWidget* target = Focused()) QTest::keyClick(target, key, modifiers);
}

// Characters beyond ASCII have no key of their own: they come as the text of a key event, as an
// input method delivers them.
void Type(const QString& text) {
  QWidget* target = Focused();
  if (target == nullptr) return;
  for (QChar c : text) {
    if (c.unicode() < 0x80) {
      QTest::keyClick(target, c.toLatin1());
    } else {
      QTest::sendKeyEvent(QTest::Click, target, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
  }
}

// The test platform activates every window it shows, the wait dialog too, and leaves no window
// active when that one hides again; a desktop hands the keyboard back. So the window holding
// `target` is made active first, as the desktop would have left it.
bool ActivateWindowOf(QWidget* target) {
  QWidget* window = target->window();
  if (QApplication::activeWindow() == window) return true;
  window->activateWindow();
  QApplication::setActiveWindow(window);
  return QTest::qWaitFor([window] { return QApplication::activeWindow() == window; }, 5000);
}

// Tabs until `target` has the focus; false when a whole round of the window never reached it.
bool TabTo(QWidget* target) {
  if (!ActivateWindowOf(target)) return false;
  std::string seen;
  for (int step = 0; step < 40; ++step) {
    if (Focused() == target) return true;
    if (Focused() == nullptr) break;
    seen += std::string(Focused()->metaObject()->className()) + " ";
    Press(Qt::Key_Tab);
  }
  ADD_FAILURE() << "Tab went through " << seen;
  return false;
}

QTableView* GridView(ui::Window& window, int id) {
  return qobject_cast<QTableView*>(window.ControlWidget(id));
}

// Arrows to the column of the focused row.
bool ArrowToColumn(QTableView* grid, int column) {
  for (int step = 0; step < 12 && grid->currentIndex().column() != column; ++step) {
    Press(Qt::Key_Right);
  }
  return grid->currentIndex().column() == column;
}

class KeyboardWalk : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    boxes_ = std::make_unique<MessageBoxes>();  // after the shell's own seam
    service_ = &KeptService(DemoService());
    UseService(service_->ApiUrl(), service_->UpdateUrl());
    main_ = &TestScope::Keep<CKorvanaDlg>();  // goes when the test ends, its pollers with it
    ui::Application::SetMainWindow(main_);
    main_->CreateModeless(nullptr);
    main_->Show();
    ASSERT_TRUE(WaitForLoads());
    ASSERT_TRUE(Activate(*main_));
  }
  void TearDown() override {
    ui::SetMenuResponder({});
    boxes_.reset();
    ShellTest::TearDown();
  }

  bool WaitForLoads() {
    return WaitFor([this] {
      return main_->Room().FirstLoadOutcome() != CDlgRoom::FirstLoad::kRunning &&
             !main_->Loading().IsVisible();
    });
  }

  void LogIn() {
    using namespace CDlgLoginIds;
    PressNavigation(CKorvanaDlgIds::kLoginButton);
    CDlgLogin& login = main_->Login();
    ASSERT_TRUE(WaitFor([&] { return login.IsVisible(); }));
    ASSERT_TRUE(Activate(login));
    ASSERT_TRUE(TabTo(login.ControlWidget(kAccountEdit)))
        << "focus on " << (Focused() ? Focused()->metaObject()->className() : "nothing") << " in "
        << (Focused() ? Focused()->window()->windowTitle().toStdString() : "");
    Type(QString::fromStdU16String(kAccount));
    Press(Qt::Key_Tab);
    Type(QString::fromStdU16String(kPassword));
    Press(Qt::Key_Return);
    ASSERT_TRUE(
        WaitFor([&] { return !Session::Instance().Token().empty() && !login.IsVisible(); }));
    ASSERT_TRUE(Activate(*main_));
  }

  // The strip's buttons are reached with Tab and pressed with Space.
  void PressNavigation(int id) {
    ASSERT_TRUE(TabTo(main_->ControlWidget(id)))
        << "focus on " << (Focused() ? Focused()->metaObject()->className() : "nothing");
    Press(Qt::Key_Space);
  }

  InProcessService* service_ = nullptr;
  CKorvanaDlg* main_ = nullptr;
  std::unique_ptr<MessageBoxes> boxes_;
};

TEST_F(KeyboardWalk, LogInFilterChatPublishAndChangeAStatus) {
  CDlgRoom& hall = main_->Room();
  ui::ReportGrid& tasks = hall.Grid(CDlgRoomIds::kGrid);
  ASSERT_NO_FATAL_FAILURE(LogIn());

  // Filter the hall: the price field, digits, Enter.
  ASSERT_TRUE(TabTo(hall.ControlWidget(CDlgRoomIds::kPriceFilter)));
  Type("99");
  Press(Qt::Key_Return);
  const int allTasks = tasks.RowCount();
  ASSERT_TRUE(WaitFor([&] {
    return !main_->Loading().IsVisible() && tasks.RowCount() > 0 && tasks.RowCount() < allTasks;
  }));
  for (int row = 0; row < tasks.RowCount(); ++row) {
    EXPECT_NE(tasks.ItemText(row, kHallPrice).find(u"99"), std::u16string::npos) << row;
  }

  // Tab from the grid goes on to "确定 / 刷新", not round the grid's cells.
  QTableView* hallGrid = GridView(hall, CDlgRoomIds::kGrid);
  ASSERT_TRUE(TabTo(hallGrid));
  Press(Qt::Key_Tab);
  EXPECT_EQ(Focused(), hall.ControlWidget(CDlgRoomIds::kRefreshButton));

  // "联系对方" with Space on the focused cell of the second row opens the chat window.
  ASSERT_TRUE(TabTo(hallGrid));
  Press(Qt::Key_Down);
  ASSERT_TRUE(ArrowToColumn(hallGrid, kHallContact));
  const int row = hallGrid->currentIndex().row();
  const std::u16string key =
      ChatWindowRegistry::Key(tasks.ItemText(row, kHallUserId), tasks.ItemText(row, kHallTaskId));
  Press(Qt::Key_Space);
  CDlgChatBox* chat = nullptr;
  ASSERT_TRUE(WaitFor([&] { return (chat = hall.ChatWindows().Find(key)) != nullptr; }));
  ASSERT_TRUE(WaitFor([&] { return chat->IsVisible(); }));
  ASSERT_TRUE(Activate(*chat));

  // Send a line: the input has the focus, Enter sends.
  ASSERT_TRUE(TabTo(chat->ControlWidget(CDlgChatBoxIds::kInputBox)));
  Type("明天可以交稿吗");
  Press(Qt::Key_Return);
  ui::ReportGrid& conversation = chat->Grid(CDlgChatBoxIds::kMessageGrid);
  ASSERT_TRUE(WaitFor([&] {
    return conversation.RowCount() == 1 && chat->IsEnabled(CDlgChatBoxIds::kSendButton);
  }));
  EXPECT_NE(conversation.ItemText(0, 0).find(u"明天可以交稿吗"), std::u16string::npos);
  EXPECT_TRUE(boxes_->Texts().empty());
  // A screen reader hears whose line it is.
  QAccessibleInterface* lines =
      QAccessible::queryAccessibleInterface(GridView(*chat, CDlgChatBoxIds::kMessageGrid));
  ASSERT_NE(lines, nullptr);
  EXPECT_TRUE(lines->tableInterface()->cellAt(0, 0)->text(QAccessible::Name).startsWith("我："));
  chat->Hide();
  ASSERT_TRUE(Activate(*main_));

  // Publish: the strip, the price, the requirement, "确定发布".
  using namespace CDlgTaskEditIds;
  ASSERT_NO_FATAL_FAILURE(PressNavigation(CKorvanaDlgIds::kPublishButton));
  CDlgTaskEdit& publish = main_->TaskEdit();
  ASSERT_TRUE(WaitFor([&] { return publish.IsVisible(); }));
  ASSERT_TRUE(TabTo(publish.ControlWidget(kPriceField)));
  Type("66");
  ASSERT_TRUE(TabTo(publish.ControlWidget(kRequirementField)));
  Type("帮忙校对商品详情页");
  ASSERT_TRUE(TabTo(publish.ControlWidget(ui::kOk)));
  Press(Qt::Key_Space);
  ASSERT_TRUE(WaitFor([&] { return !boxes_->Texts().empty(); }));
  EXPECT_EQ(boxes_->Texts().back(), u"任务保存成功，现在将带你进入接单大厅。");
  ASSERT_TRUE(WaitFor([&] { return hall.IsVisible() && !main_->Loading().IsVisible(); }));

  // Change a task item's status: the strip, the list, "操作" with the Menu key, "已付款".
  ASSERT_TRUE(Activate(*main_));
  ASSERT_NO_FATAL_FAILURE(PressNavigation(CKorvanaDlgIds::kTaskManagementButton));
  CDlgTaskList& list = main_->TaskList();
  ui::ReportGrid& items = list.Grid(CDlgTaskListIds::kGrid);
  ASSERT_TRUE(WaitFor([&] {
    return list.IsVisible() && items.RowCount() > 0 && list.IsEnabled(CDlgTaskListIds::kPeriodTabs);
  }));
  ASSERT_EQ(items.ItemText(0, kListProgress), u"进行中");
  const std::u16string itemId = items.ItemText(0, kListItemId);
  std::vector<std::u16string> offered;
  ui::SetMenuResponder([&](const std::vector<ui::MenuItem>& menu, ui::Point) {
    for (const ui::MenuItem& item : menu) offered.push_back(item.text);
    return CDlgTaskListIds::kPaidCommand;
  });
  QTableView* itemGrid = GridView(list, CDlgTaskListIds::kGrid);
  ASSERT_TRUE(TabTo(itemGrid));
  ASSERT_TRUE(ArrowToColumn(itemGrid, kListOperation));
  Press(Qt::Key_Menu);
  ASSERT_FALSE(offered.empty()) << "the Menu key opened the operation menu";
  ASSERT_TRUE(WaitFor([&] {
    return items.RowCount() > 0 && items.ItemText(0, kListProgress) == u"已付款" &&
           list.IsEnabled(CDlgTaskListIds::kPeriodTabs);
  }));
  // The reload kept the member on the item just changed.
  ASSERT_GE(items.FocusedRow(), 0);
  EXPECT_EQ(items.ItemText(items.FocusedRow(), kListItemId), itemId);
  EXPECT_EQ(itemGrid->currentIndex().column(), kListOperation);
}

}  // namespace
}  // namespace korvana::test
