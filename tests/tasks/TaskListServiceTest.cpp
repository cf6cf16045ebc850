// The task management page against the real korvana-service with its demo data, on a service
// clock that stands at a known day.

#include <QApplication>
#include <QHeaderView>
#include <QTest>
#include <filesystem>
#include <memory>

#include "platform/ui/TabBar.h"
#include "res/CDlgTaskListTemplate.h"
#include "tests/fixtures/ServiceProcess.h"
#include "tests/fixtures/TempFolders.h"
#include "tests/tasks/DemoLogin.h"
#include "tests/tasks/TaskListFixture.h"

namespace korvana::test {
namespace {

using namespace CDlgTaskListIds;

// The demo member with one item from today and one from two days earlier.
constexpr char16_t kMemberWithItems[] = u"13800138001";
constexpr char16_t kMemberWithoutItems[] = u"15800001111";

// Runs the page against a service process of its own for each test. The base SetUp comes first,
// then the service, then the page, which needs the service's address; TearDown goes the other way.
class TaskListServiceTest : public TaskListFixture {
 protected:
  // A fresh service for every test: the tests change what it holds.
  void SetUp() override {
    TaskListFixture::SetUp();
    std::string problem;
    service_ = StartServiceProcess(
        {"--demo", "--cheap-password-hashes", "--fake-time", "2024-05-20 12:00:00"}, problem);
    // Fatal on purpose: OpenPage dereferences service_, and googletest skips the test body when
    // SetUp fails this way.
    ASSERT_NE(service_, nullptr) << problem;
    OpenPage(service_->ApiBase());
  }

  void TearDown() override {
    // The page's workers finish here while the service can still answer them; only then is the
    // service released.
    TaskListFixture::TearDown();
    service_.reset();
  }

  void LogInAndLoad(const std::u16string& account) {
    ASSERT_TRUE(LogInAsDemoMember(service_->ApiBase(), account));
    ASSERT_TRUE(Load());
  }

  // The reload that a successful change starts: wait for the change, then for the load.
  [[nodiscard]] bool WaitForReload() {
    // The change gives one "hide" and the load after it another. The count runs from the last
    // main_.Clear(), so clear before the click, or earlier events could end the wait too soon.
    return WaitFor([this] { return main_.Count("hide") >= 2; }) && WaitUntilIdle();
  }

  std::unique_ptr<ServiceProcess> service_;
};

TEST_F(TaskListServiceTest, TabsSplitTheItemsByTheServicesDay) {
  LogInAndLoad(kMemberWithItems);
  // Fatal, because the checks below read row 0.
  ASSERT_EQ(Grid().RowCount(), 1);
  EXPECT_EQ(Grid().ItemText(0, kListPublisher), u"18688886666");
  EXPECT_EQ(Grid().ItemText(0, kListPrice), u"120,150");
  EXPECT_EQ(Grid().ItemText(0, kListProgress), u"进行中");
  // The first ten characters are the date; the time of day is left out of the comparison. The
  // service's day is 2024-05-20, so this item belongs to tab 0 and the one of 2024-05-18 to tab 1.
  EXPECT_EQ(Grid().ItemText(0, kListCreateTime).substr(0, 10), u"2024-05-20");
  EXPECT_FALSE(Grid().ItemText(0, kListItemId).empty());
  EXPECT_EQ(Grid().ItemText(0, kListTaskOwnerUsername), u"18688886666");

  ASSERT_TRUE(ClickTab(1));
  ASSERT_EQ(Grid().RowCount(), 1);
  EXPECT_EQ(Grid().ItemText(0, kListPublisher), u"13912345678");
  EXPECT_EQ(Grid().ItemText(0, kListPrice), u"99,188,208");
  EXPECT_EQ(Grid().Item(0, kListProgress)->text, u"已付款");
  EXPECT_EQ(Grid().Item(0, kListProgress)->textColor, (ui::GridColor{51, 153, 0}));
  EXPECT_EQ(Grid().ItemText(0, kListCreateTime).substr(0, 10), u"2024-05-18");
  EXPECT_TRUE(boxes_.empty());
}

TEST_F(TaskListServiceTest, MemberWithoutItemsSeesTheNoItemsText) {
  LogInAndLoad(kMemberWithoutItems);
  EXPECT_EQ(Grid().RowCount(), 0);
  EXPECT_EQ(Grid().NoItemsText(), u"没有任务记录");
  EXPECT_TRUE(boxes_.empty());
}

TEST_F(TaskListServiceTest, EditedTextsAreWhatTheServiceKeeps) {
  LogInAndLoad(kMemberWithItems);
  // The characters & = ? and, below, % # and the space have a meaning of their own in URLs and
  // form data. A text sent without escaping would come back cut or changed.
  EditCell(0, kListPrice, "5&10=?");
  // Lets the first edit's request end before the second edit begins.
  ASSERT_TRUE(WaitUntilIdle());
  EditCell(0, kListNote, QStringLiteral("100% 要求 #1"));
  ASSERT_TRUE(WaitUntilIdle());
  EXPECT_TRUE(boxes_.empty());

  // Loads the list again, so that the texts compared come from the service and not from what was
  // typed into the grid.
  ASSERT_TRUE(Load());
  EXPECT_EQ(Grid().ItemText(0, kListPrice), u"5&10=?");
  EXPECT_EQ(Grid().ItemText(0, kListNote), u"100% 要求 #1");
}

TEST_F(TaskListServiceTest, ItemMovesThroughTheThreeStatesAndIsDeleted) {
  LogInAndLoad(kMemberWithItems);
  const struct {
    int command;
    std::u16string shown;
  } steps[] = {
      {kPaidCommand, u"已付款"},
      {kReceivedCommand, u"已收货"},
      {kInProgressCommand, u"进行中"},
  };
  // The last step returns the item to the state it started in, so the way back from received is
  // covered too.
  for (const auto& step : steps) {
    // Forgets the "hide" events of the load or step before, which WaitForReload would otherwise
    // count.
    main_.Clear();
    ClickOperation(0, step.command);
    ASSERT_TRUE(WaitForReload());
    EXPECT_EQ(Grid().ItemText(0, kListProgress), step.shown);
  }

  main_.Clear();
  // Deleting asks for confirmation first; this answers that box with OK.
  boxAnswers_ = {ui::kOk};
  ClickOperation(0, kDeleteCommand);
  ASSERT_TRUE(WaitForReload());
  EXPECT_EQ(Grid().RowCount(), 0);
  // The earlier day's item is untouched.
  ASSERT_TRUE(ClickTab(1));
  EXPECT_EQ(Grid().RowCount(), 1);
  EXPECT_EQ(boxes_.size(), 1u);  // the confirmation only
}

TEST_F(TaskListServiceTest, ColumnsHeaderAndLayout) {
  LogInAndLoad(kMemberWithItems);
  const struct {
    std::u16string caption;
    bool editable, visible;
  } columns[] = {
      {u"发布人", false, true},   {u"价格", true, true},
      {u"要求", true, true},      {u"任务状态", false, true},
      {u"创建时间", false, true}, {u"", true, true},
      {u"Id", true, false},       {u"TaskOwnerUsername", true, false},
      {u"TaskId", true, false},   {u"TaskOwnerId", true, false},
  };
  // Fatal, since the loop below uses the grid's own count to index columns[].
  ASSERT_EQ(Grid().ColumnCount(), int(std::size(columns)));
  for (int index = 0; index < Grid().ColumnCount(); ++index) {
    SCOPED_TRACE(index);
    EXPECT_EQ(Grid().Column(index).caption, columns[index].caption);
    EXPECT_EQ(Grid().Column(index).editable, columns[index].editable);
    EXPECT_EQ(Grid().Column(index).visible, columns[index].visible);
  }
  EXPECT_EQ(page_.Tabs(kPeriodTabs).TabText(0), u"今日任务");
  EXPECT_EQ(page_.Tabs(kPeriodTabs).TabText(1), u"历史任务");

  QHeaderView* header = GridView()->horizontalHeader();
  EXPECT_FALSE(header->sectionsMovable());
  // A point 10 pixels inside the left edge of the price section, at half the header's height. It
  // must be in the header viewport's coordinates, as the click goes there.
  QPoint onPrice(header->sectionViewportPosition(kListPrice) + 10, header->height() / 2);
  QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, onPrice);
  EXPECT_EQ(Grid().SortColumn(), kListPrice);

  // Two sizes show that the controls follow the page. At 1085 by 557 the tabs are {5, 5, 1075, 24}
  // and the grid {5, 25, 1074, 522}; at 800 by 400 they are {5, 5, 790, 24} and {5, 25, 789, 365}.
  for (auto [width, height] : {std::pair{1085, 557}, std::pair{800, 400}}) {
    page_.Move({0, 0, width, height});
    EXPECT_EQ(page_.ControlRect(kPeriodTabs), (ui::Rect{5, 5, width - 10, 24}));
    EXPECT_EQ(page_.ControlRect(kGrid), (ui::Rect{5, 25, width - 11, height - 35}));
  }
}

}  // namespace
}  // namespace korvana::test
