// The task pages' requests under every fault: the hall's list, publishing, the task management
// list, an edited cell and a status change.

#include <QAbstractItemModel>
#include <QApplication>
#include <QLineEdit>
#include <QTableView>
#include <QTest>

#include "platform/ui/Menu.h"
#include "platform/ui/grid/ReportGrid.h"
#include "res/CDlgRoomTemplate.h"
#include "res/CDlgTaskEditTemplate.h"
#include "res/CDlgTaskListTemplate.h"
#include "res/CKorvanaDlgTemplate.h"
#include "tasks/TaskHallGrid.h"
#include "tasks/TaskListGrid.h"
#include "tests/faults/ServerFaultMatrix.h"

namespace korvana::test {
namespace {

using Texts = std::vector<std::u16string>;

constexpr std::u16string_view kHallFailed = u"获取数据出现错误。";
constexpr std::u16string_view kPublished = u"任务保存成功，现在将带你进入接单大厅。";
constexpr std::u16string_view kPublishFailed = u"未知错误。";
constexpr std::u16string_view kListFailed = u"未知错误";
constexpr std::u16string_view kEditFailed = u"修改未能保存，请重试。";

Texts ColumnTexts(ui::ReportGrid& grid, int column) {
  Texts texts;
  for (int row = 0; row < grid.RowCount(); ++row) texts.push_back(grid.ItemText(row, column));
  return texts;
}

// A request failed when no 200 came.
bool Fails(ServerFault fault) { return !IsOk(fault); }

}  // namespace

TEST_P(ServerFaultMatrix, ListTasks) {
  CKorvanaDlg& main = OpenMainWindow();
  CDlgRoom& hall = main.Room();
  ui::ReportGrid& grid = hall.Grid(CDlgRoomIds::kGrid);
  const Texts publishers = {u"13912345678", u"18688886666"};
  ASSERT_EQ(ColumnTexts(grid, kHallPublisher), publishers);

  // A load has ended once its request reached the server (or its error box came, for a refusal)
  // and the wait dialog, shown before the request, is gone again.
  auto refresh = [&] {
    const std::size_t received = Received(requests::kListTasks);
    const std::size_t shown = boxes_.size();
    hall.Click(CDlgRoomIds::kRefreshButton);
    return WaitForEnd([&] {
             return Received(requests::kListTasks) > received || boxes_.size() > shown;
           }) &&
           WaitForEnd([&] { return !main.Loading().IsVisible(); });
  };
  ArmFault(requests::kListTasks);
  ASSERT_TRUE(refresh());

  if (Fails(Fault())) {
    ASSERT_EQ(BoxTexts(), Texts{std::u16string(kHallFailed)});
    EXPECT_TRUE(boxes_[0].waitDialogUp);
    EXPECT_EQ(ColumnTexts(grid, kHallPublisher), publishers);
  } else if (Fault() == ServerFault::NotXml) {
    // The page of HTML reads as XML: the two elements under its root are two tasks without
    // fields.
    EXPECT_TRUE(boxes_.empty());
    EXPECT_EQ(ColumnTexts(grid, kHallPublisher), (Texts{u"", u""}));
  } else if (Arrives() == Arrival::UnreadableOk) {
    EXPECT_TRUE(boxes_.empty());
    EXPECT_EQ(ColumnTexts(grid, kHallPublisher), publishers);
  } else {
    // The text after each record is a record without fields: an empty row.
    EXPECT_TRUE(boxes_.empty());
    EXPECT_EQ(ColumnTexts(grid, kHallPublisher), (Texts{u"13912345678", u"", u"18688886666", u""}));
  }

  // The refresh lock is free: the next load runs and shows the list.
  Heal();
  const std::size_t shown = boxes_.size();
  ASSERT_TRUE(refresh());
  EXPECT_EQ(ColumnTexts(grid, kHallPublisher), publishers);
  EXPECT_EQ(boxes_.size(), shown);
}

TEST_P(ServerFaultMatrix, PublishTask) {
  using namespace CDlgTaskEditIds;
  CKorvanaDlg& main = OpenMainWindow();
  ActAsLoggedIn();
  main.Click(CKorvanaDlgIds::kPublishButton);
  CDlgTaskEdit& page = main.TaskEdit();
  page.SetText(kPriceField, u"99,188");
  page.SetText(kRequirementField, u"好评&返现=5元");
  auto publish = [&] {
    page.Click(ui::kOk);
    return WaitForEnd([&] { return page.IsEnabled(ui::kOk); });
  };
  ArmFault(requests::kPublishTask);
  ASSERT_TRUE(publish());

  if (IsOk(Fault())) {
    // The answer to a publication is not read: any 200 is a task published.
    EXPECT_EQ(BoxTexts(), Texts{std::u16string(kPublished)});
    EXPECT_TRUE(WaitForEnd([&] { return main.Room().IsVisible(); }));
    return;
  }
  EXPECT_EQ(BoxTexts(), Texts{std::u16string(kPublishFailed)});
  EXPECT_TRUE(page.IsVisible());
  EXPECT_EQ(page.Text(kPriceField), u"99,188");
  EXPECT_EQ(page.Text(kRequirementField), u"好评&返现=5元");

  // The member sends the same fields again.
  Heal();
  ASSERT_TRUE(publish());
  EXPECT_EQ(BoxTexts(), (Texts{std::u16string(kPublishFailed), std::u16string(kPublished)}));
  EXPECT_EQ(server_.Requests().back().body, "price=99,188&note=好评%26返现%3d5元");
  EXPECT_TRUE(WaitForEnd([&] { return main.Room().IsVisible(); }));
}

namespace {

// The task management page with the member's two items loaded.
class TaskListPage {
 public:
  explicit TaskListPage(CKorvanaDlg& main) : main_(main), page_(main.TaskList()) {}

  ui::ReportGrid& Grid() { return page_.Grid(CDlgTaskListIds::kGrid); }
  CDlgTaskList& Page() { return page_; }

  // "任务管理", as the member clicks it, and the wait until the page is idle again.
  [[nodiscard]] bool Load() {
    main_.Click(CKorvanaDlgIds::kTaskManagementButton);
    return WaitUntilIdle();
  }

  // No worker of the page runs, its tabs are enabled and the wait dialog is gone.
  [[nodiscard]] bool WaitUntilIdle() {
    return WaitForEnd([&] {
      return page_.WorkersRunning() == 0 && page_.IsEnabled(CDlgTaskListIds::kPeriodTabs) &&
             !main_.Loading().IsVisible();
    });
  }

  // Clicks the row's "操作" button and chooses `command` from the menu that opens there.
  void ChooseOperation(int row, int command) {
    ui::SetMenuResponder(
        [command](const std::vector<ui::MenuItem>&, ui::Point) { return command; });
    auto* view = static_cast<QTableView*>(page_.ControlWidget(CDlgTaskListIds::kGrid));
    const QRect cell = view->visualRect(view->model()->index(row, kListOperation));
    // The button is 40 pixels wide at the left edge of its cell.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {},
                      QPoint(cell.left() + 20, cell.center().y()));
    ui::SetMenuResponder({});
  }

  // Double-clicks the cell, types over its text and commits with Enter, as the member edits.
  void EditCell(int row, int column, const QString& text) {
    auto* view = static_cast<QTableView*>(page_.ControlWidget(CDlgTaskListIds::kGrid));
    QWidget* viewport = view->viewport();
    const QPoint at = view->visualRect(view->model()->index(row, column)).center();
    QTest::mousePress(viewport, Qt::LeftButton, {}, at);
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, at);
    QTest::mouseDClick(viewport, Qt::LeftButton, {}, at);
    QApplication::processEvents();
    QLineEdit* editor = OpenEditor(viewport);
    ASSERT_NE(editor, nullptr);
    editor->selectAll();
    editor->insert(text);
    QTest::keyClick(editor, Qt::Key_Return);
    ASSERT_TRUE(WaitForEnd([&] { return OpenEditor(viewport) == nullptr; }));
  }

 private:
  static QLineEdit* OpenEditor(QWidget* viewport) {
    for (QLineEdit* editor : viewport->findChildren<QLineEdit*>()) {
      if (editor->isVisible()) return editor;
    }
    return nullptr;
  }

  CKorvanaDlg& main_;
  CDlgTaskList& page_;
};

const Texts kItemPrices = {u"10", u"20"};

}  // namespace

TEST_P(ServerFaultMatrix, ListTaskItems) {
  CKorvanaDlg& main = OpenMainWindow();
  ActAsLoggedIn();
  TaskListPage list(main);
  ASSERT_TRUE(list.Load());
  ASSERT_EQ(ColumnTexts(list.Grid(), kListPrice), kItemPrices);

  // While the error box is open the load still runs: its wait dialog is up, its tabs are off.
  ArmFault(requests::kListTaskItems);
  ASSERT_TRUE(list.Load());
  switch (Arrives()) {
    case Arrival::Nothing:
    case Arrival::ErrorStatus:
      ASSERT_EQ(BoxTexts(), Texts{std::u16string(kListFailed)});
      EXPECT_TRUE(boxes_[0].waitDialogUp);
      EXPECT_TRUE(boxes_[0].taskListTabsOff);
      EXPECT_EQ(ColumnTexts(list.Grid(), kListPrice), kItemPrices);
      break;
    case Arrival::UnreadableOk:
      EXPECT_TRUE(boxes_.empty());
      if (Fault() == ServerFault::NotXml) {
        // The page of HTML reads as XML: two items without fields under its root.
        EXPECT_EQ(ColumnTexts(list.Grid(), kListPrice), (Texts{u"", u""}));
        break;
      }
      // A 200 that holds no list empties the grid, which says so.
      EXPECT_EQ(list.Grid().RowCount(), 0);
      EXPECT_EQ(list.Grid().NoItemsText(), u"没有任务记录");
      break;
    case Arrival::OkWithStrayText:
      EXPECT_TRUE(boxes_.empty());
      EXPECT_EQ(ColumnTexts(list.Grid(), kListPrice), (Texts{u"10", u"", u"20", u""}));
      EXPECT_EQ(ColumnTexts(list.Grid(), kListProgress),
                (Texts{u"进行中", u"进行中", u"进行中", u"进行中"}));
      break;
  }

  // The tabs are enabled again and the next load shows the list.
  Heal();
  const std::size_t shown = boxes_.size();
  ASSERT_TRUE(list.Load());
  EXPECT_EQ(ColumnTexts(list.Grid(), kListPrice), kItemPrices);
  EXPECT_EQ(boxes_.size(), shown);
}

TEST_P(ServerFaultMatrix, EditTaskItem) {
  CKorvanaDlg& main = OpenMainWindow();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(main.Widget()));
  ActAsLoggedIn();
  TaskListPage list(main);
  ASSERT_TRUE(list.Load());
  const std::size_t loads = Received(requests::kListTaskItems);

  ArmFault(requests::kEditTaskItem);
  list.EditCell(0, kListPrice, "15");
  ASSERT_TRUE(list.WaitUntilIdle());

  if (Fault() == ServerFault::Refused) {
    // The reload that follows meets the same closed port, and says so too.
    EXPECT_EQ(BoxTexts(), (Texts{std::u16string(kEditFailed), std::u16string(kListFailed)}));
    EXPECT_EQ(ColumnTexts(list.Grid(), kListPrice), (Texts{u"15", u"20"}));
  } else if (Fails(Fault())) {
    // Said so, and the list loaded again: the grid shows what the service kept.
    ASSERT_EQ(BoxTexts(), Texts{std::u16string(kEditFailed)});
    EXPECT_TRUE(boxes_[0].waitDialogUp);
    EXPECT_EQ(Received(requests::kListTaskItems), loads + 1);
    EXPECT_EQ(ColumnTexts(list.Grid(), kListPrice), kItemPrices);
  } else {
    EXPECT_TRUE(boxes_.empty());
    EXPECT_EQ(Received(requests::kListTaskItems), loads);
    EXPECT_EQ(ColumnTexts(list.Grid(), kListPrice), (Texts{u"15", u"20"}));
  }

  // The page's lock is free: the next edit goes out.
  Heal();
  const std::size_t edits = Received(requests::kEditTaskItem);
  const std::size_t shown = boxes_.size();
  list.EditCell(1, kListPrice, "25");
  ASSERT_TRUE(list.WaitUntilIdle());
  EXPECT_EQ(Received(requests::kEditTaskItem), edits + 1);
  EXPECT_EQ(server_.Requests().back().body, "price=25&note=note 12");
  EXPECT_EQ(list.Grid().ItemText(1, kListPrice), u"25");
  EXPECT_EQ(boxes_.size(), shown);
}

TEST_P(ServerFaultMatrix, SetTaskItemStatus) {
  CKorvanaDlg& main = OpenMainWindow();
  ActAsLoggedIn();
  TaskListPage list(main);
  ASSERT_TRUE(list.Load());
  const std::size_t loads = Received(requests::kListTaskItems);
  auto markPaid = [&](int row) {
    list.ChooseOperation(row, CDlgTaskListIds::kPaidCommand);
    return list.WaitUntilIdle();
  };

  ArmFault(requests::kSetTaskItemStatus);
  ASSERT_TRUE(markPaid(0));
  // Nothing is said either way; only a 200 loads the list again.
  EXPECT_TRUE(boxes_.empty());
  EXPECT_EQ(Received(requests::kListTaskItems), loads + (IsOk(Fault()) ? 1 : 0));
  EXPECT_EQ(ColumnTexts(list.Grid(), kListPrice), kItemPrices);

  // The page's lock is free: the next change goes out and the list follows.
  Heal();
  const std::size_t changes = Received(requests::kSetTaskItemStatus);
  const std::size_t reloads = Received(requests::kListTaskItems);
  ASSERT_TRUE(markPaid(1));
  EXPECT_EQ(Received(requests::kSetTaskItemStatus), changes + 1);
  EXPECT_EQ(Targets()[Targets().size() - 2],
            std::string("/task-item/update?token=") + kToken + "&id=12&status=1");
  EXPECT_EQ(Received(requests::kListTaskItems), reloads + 1);
  EXPECT_TRUE(boxes_.empty());
}

}  // namespace korvana::test
