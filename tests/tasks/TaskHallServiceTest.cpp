// The task hall against the real korvana-service with its demo data.

#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QLineEdit>
#include <QTest>
#include <memory>
#include <optional>

#include "platform/ui/Link.h"
#include "res/CDlgRoomTemplate.h"
#include "session/Messages.h"
#include "session/Session.h"
#include "tests/fixtures/ServiceProcess.h"
#include "tests/fixtures/TempFolders.h"
#include "tests/tasks/HallFixture.h"

namespace korvana::test {
namespace {

// The demo tasks as the service lists them: newest first.
struct DemoRow {
  // userIdIfChatOff is "0" for a publisher who takes no chat. It is empty for the others, where a
  // test can only check that the id is not "0".
  std::u16string publisher, price, userIdIfChatOff, qq;
};
// Tests compare this table with the grid by index and take its length as the expected row count,
// so a changed demo task has to change here too, in the same position.
const DemoRow kDemoRows[] = {
    {u"18688886666", u"99", u"", u"40004004"},
    {u"13912345678", u"30,50,99", u"", u"20002002"},
    {u"18688886666", u"120,150", u"", u"40004004"},
    {u"15800001111", u"188", u"0", u"30003003"},  // does not take chat
    {u"13800138001", u"50", u"", u"10001001"},
    {u"13912345678", u"99,188,208", u"", u"20002002"},
};
// Index into kDemoRows of its one row whose user id is "0"; it moves when rows are added or
// reordered above it.
constexpr int kChatOffRow = 3;

// One service process serves the whole suite, while SetUp opens a page on it for each test. Tests
// therefore only read tasks from the service and leave its data as they found it.
class TaskHallServiceTest : public HallFixture {
 protected:
  static void SetUpTestSuite() {
    // A failed start is only noted in problem_, and SetUp then fails each test with that text.
    service_ = StartServiceProcess({"--demo", "--cheap-password-hashes"}, problem_);
  }
  static void TearDownTestSuite() { service_.reset(); }

  void SetUp() override {
    // This comes before service_ is used: the assertion leaves SetUp, so ApiBase() is never called
    // after a start that reported a problem.
    ASSERT_TRUE(problem_.empty()) << problem_;
    HallFixture::SetUp();
    OpenHall(service_->ApiBase());
  }

  void Refresh() {
    // Read before the click, so that even a load that ends at once is counted as the new one.
    int before = LoadsEnded();
    room_.Click(CDlgRoomIds::kRefreshButton);
    ASSERT_TRUE(WaitForLoads(before + 1));
  }

  static std::unique_ptr<ServiceProcess> service_;
  static std::string problem_;
};

std::unique_ptr<ServiceProcess> TaskHallServiceTest::service_;
std::string TaskHallServiceTest::problem_;

TEST_F(TaskHallServiceTest, ShowsTheDemoTasksInTheServicesOrder) {
  // Fatal on a mismatch, because the loop below uses the grid's row number as an index into
  // kDemoRows.
  ASSERT_EQ(Grid().RowCount(), int(std::size(kDemoRows)));
  for (int row = 0; row < Grid().RowCount(); ++row) {
    const DemoRow& demo = kDemoRows[row];
    SCOPED_TRACE(row);
    EXPECT_EQ(Grid().ItemText(row, kHallPublisher), demo.publisher);
    EXPECT_EQ(Grid().ItemText(row, kHallPrice), demo.price);
    EXPECT_FALSE(Grid().ItemText(row, kHallNote).empty());
    EXPECT_EQ(Grid().ItemText(row, kHallTime).size(), 19u);  // "YYYY-MM-DD HH:MM:SS"
    EXPECT_FALSE(Grid().ItemText(row, kHallTaskId).empty());
    EXPECT_EQ(Grid().ItemText(row, kHallOwnerQq), demo.qq);
    std::u16string userId = Grid().ItemText(row, kHallUserId);
    if (demo.userIdIfChatOff.empty()) {
      EXPECT_NE(userId, u"0");
    } else {
      EXPECT_EQ(userId, demo.userIdIfChatOff);
    }
    std::optional<ui::GridItem> contact = Grid().Item(row, kHallContact);
    ASSERT_TRUE(contact.has_value());
    ASSERT_EQ(contact->buttons.size(), 1u);
    EXPECT_EQ(contact->buttons[0].caption, u"联系对方");
    EXPECT_EQ(contact->buttons[0].width, 80);
    EXPECT_EQ(contact->buttons[0].captionColor, (ui::GridColor{255, 0, 0}));
  }
  // One pair of events: opening the page loaded the list exactly once, without a refresh from the
  // test.
  EXPECT_EQ(main_.Events(), (std::vector<std::string>{"show", "hide"}));
  EXPECT_TRUE(boxes_.empty());
}

TEST_F(TaskHallServiceTest, GridColumnsAndHeaderAreSetUp) {
  const char16_t* captions[] = {u"发布人", u"价格",    u"要求",    u"时间",
                                u"",       u"TASK_ID", u"USER_ID", u"OWNER_QQ"};
  ASSERT_EQ(Grid().ColumnCount(), 8);
  for (int index = 0; index < 8; ++index) {
    EXPECT_EQ(Grid().Column(index).caption, captions[index]);
    // The columns from kHallTaskId on stay hidden. They carry the ids and the QQ number that
    // belong to a row, which other tests read with ItemText all the same.
    EXPECT_EQ(Grid().Column(index).visible, index < kHallTaskId) << index;
  }
  // The member cannot sort: a header click leaves the service's order.
  QHeaderView* header = GridView()->horizontalHeader();
  // A point inside the price header: 10 pixels right of the section's left edge and halfway down.
  QPoint onPrice(header->sectionViewportPosition(kHallPrice) + 10, header->height() / 2);
  QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, onPrice);
  EXPECT_EQ(Grid().SortColumn(), -1);
  EXPECT_EQ(Grid().ItemText(0, kHallPrice), kDemoRows[0].price);
  EXPECT_EQ(Grid().NoItemsText(), u"没有相关任务。");
}

TEST_F(TaskHallServiceTest, PriceFilterTakesDigitsOnlyAndFiltersTheList) {
  // The letter and the blank are dropped as they are typed, leaving "99". The service then matches
  // single prices within a list: "30,50,99" and "99,188,208" stay, "120,150" goes.
  TypeInFilter("9x9 ");
  EXPECT_EQ(room_.Text(CDlgRoomIds::kPriceFilter), u"99");
  Refresh();
  EXPECT_EQ(ColumnTexts(kHallPrice),
            (std::vector<std::u16string>{u"99", u"30,50,99", u"99,188,208"}));
}

TEST_F(TaskHallServiceTest, PastedTextNeverPutsOtherThanDigitsIntoTheFilter) {
  auto* filter = static_cast<QLineEdit*>(room_.ControlWidget(CDlgRoomIds::kPriceFilter));
  filter->setFocus();
  // The third text holds full-width digits, which Unicode counts as digits but the check below
  // does not. Nothing clears the field between pastes, so ending with exactly "50" also shows that
  // the refused texts left no digits behind.
  for (const char* pasted : {"12ab3", "1 2", "１２", "50"}) {
    QApplication::clipboard()->setText(QString::fromUtf8(pasted));
    QTest::keyClick(filter, Qt::Key_V, Qt::ControlModifier);
    std::u16string text = room_.Text(CDlgRoomIds::kPriceFilter);
    EXPECT_EQ(text.find_first_not_of(u"0123456789"), std::u16string::npos) << pasted;
  }
  EXPECT_EQ(room_.Text(CDlgRoomIds::kPriceFilter), u"50");
}

TEST_F(TaskHallServiceTest, EnterInTheFilterLoadsAndGoesNoFurther) {
  TypeInFilter("188");
  main_.Clear();
  QTest::keyClick(room_.ControlWidget(CDlgRoomIds::kPriceFilter), Qt::Key_Return);
  // main_.Clear() restarts the count of loads, so 1 means the load started by Enter and not the
  // one that opened the page.
  ASSERT_TRUE(WaitForLoads(1));
  EXPECT_EQ(ColumnTexts(kHallPrice), (std::vector<std::u16string>{u"188", u"99,188,208"}));
  // The main window never saw the key: the page kept it.
  EXPECT_EQ(main_.Events(), (std::vector<std::string>{"show", "hide"}));
}

TEST_F(TaskHallServiceTest, PriceWithoutTasksShowsTheNoItemsText) {
  // No demo task has this price, so the service answers with a list that has no tasks.
  TypeInFilter("77777");
  Refresh();
  EXPECT_EQ(Grid().RowCount(), 0);
  EXPECT_EQ(Grid().NoItemsText(), u"没有相关任务。");
  // An emptied filter brings every task back.
  room_.SetText(CDlgRoomIds::kPriceFilter, u"");
  Refresh();
  EXPECT_EQ(Grid().RowCount(), int(std::size(kDemoRows)));
}

TEST_F(TaskHallServiceTest, TwoQuickRefreshesRunOneAfterTheOther) {
  main_.Clear();
  room_.Click(CDlgRoomIds::kRefreshButton);
  // Clicked without waiting, so the second request is made before the first load has been seen to
  // end.
  room_.Click(CDlgRoomIds::kRefreshButton);
  ASSERT_TRUE(WaitForLoads(2));
  // The second load shows the wait dialog only after the first has hidden it.
  EXPECT_EQ(main_.Events(), (std::vector<std::string>{"show", "hide", "show", "hide"}));
  EXPECT_EQ(Grid().RowCount(), int(std::size(kDemoRows)));
}

TEST_F(TaskHallServiceTest, HiddenRefreshButtonAndTheMainWindowReloadToo) {
  EXPECT_FALSE(room_.IsControlVisible(CDlgRoomIds::kHiddenRefreshButton));
  room_.Command(CDlgRoomIds::kHiddenRefreshButton);
  // The page's opening load was the first and nothing has cleared the count, so this command gives
  // the second and the message below the third.
  ASSERT_TRUE(WaitForLoads(2));
  room_.Send(UM_REFRESH);
  ASSERT_TRUE(WaitForLoads(3));
}

TEST_F(TaskHallServiceTest, AutoRefreshRunsUntilTheBoxIsUnticked) {
  EXPECT_TRUE(room_.IsChecked(CDlgRoomIds::kAutoRefreshBox));
  EXPECT_TRUE(room_.HasTimer(CDlgRoom::kAutoRefreshTimer));
  // Calling the handler directly stands for the timer firing, so the test does not have to wait
  // for the real interval.
  room_.OnTimer(CDlgRoom::kAutoRefreshTimer);
  ASSERT_TRUE(WaitForLoads(2));

  room_.Click(CDlgRoomIds::kAutoRefreshBox);
  EXPECT_FALSE(room_.IsChecked(CDlgRoomIds::kAutoRefreshBox));
  // Unticking has to remove the timer itself; ticking the box again below has to start it anew.
  EXPECT_FALSE(room_.HasTimer(CDlgRoom::kAutoRefreshTimer));

  room_.Click(CDlgRoomIds::kAutoRefreshBox);
  EXPECT_TRUE(room_.IsChecked(CDlgRoomIds::kAutoRefreshBox));
  EXPECT_TRUE(room_.HasTimer(CDlgRoom::kAutoRefreshTimer));
}

TEST_F(TaskHallServiceTest, ContactWithoutLoginAsksTheMainWindowForIt) {
  main_.Clear();
  ClickContact(0);
  EXPECT_EQ(main_.Events(), (std::vector<std::string>{"login"}));
  // Without a login the click stops at the login request, before the row is selected. With a
  // login, the chat-off test below finds its row selected and focused.
  EXPECT_FALSE(Grid().IsRowSelected(0));
  EXPECT_TRUE(boxes_.empty());
}

TEST_F(TaskHallServiceTest, ContactWithChatOffShowsThePublishersQq) {
  // The click only gets as far as the publisher's QQ number with a login in place; without one it
  // would end in a login request.
  Session::Instance().SetLogin("token", u"1", u"13800138001");
  main_.Clear();
  std::optional<NoChatShown> shown = ClickContactReadingNoChat(kChatOffRow);
  ASSERT_TRUE(shown.has_value());
  EXPECT_EQ(shown->qq, QStringLiteral("30003003"));
  EXPECT_TRUE(shown->readOnly);
  EXPECT_TRUE(Grid().IsRowSelected(kChatOffRow));
  EXPECT_EQ(Grid().FocusedRow(), kChatOffRow);
  EXPECT_TRUE(main_.Events().empty());
}

TEST_F(TaskHallServiceTest, LayoutFollowsThePageSize) {
  // For 1085 by 557 the grid is 1075 by 447. It starts at 105, below the filter frame that ends at
  // 95, and ends at 552, which leaves 5 pixels at the bottom. The second size shows that the page
  // lays itself out again when it is resized.
  const struct { int width, height; } sizes[] = {{1085, 557}, {800, 400}};
  for (const auto& size : sizes) {
    room_.Move({0, 0, size.width, size.height});
    EXPECT_EQ(room_.ControlRect(CDlgRoomIds::kGrid),
              (ui::Rect{5, 105, size.width - 10, size.height - 110}));
    EXPECT_EQ(room_.ControlRect(CDlgRoomIds::kFilterFrame), (ui::Rect{5, 5, size.width - 10, 90}));
  }
}

TEST_F(TaskHallServiceTest, LinkShowsAndOpensTheProductSite) {
  std::vector<std::u16string> opened;
  ui::SetLinkOpener([&](const std::u16string& url) { opened.push_back(url); });
  EXPECT_EQ(room_.Text(CDlgRoomIds::kProductSiteLink), u"https://www.korvana.example.org");
  room_.Click(CDlgRoomIds::kProductSiteLink);
  // The opener holds a reference to the local `opened`, so it has to be removed before this test
  // returns.
  ui::SetLinkOpener({});
  EXPECT_EQ(opened, (std::vector<std::u16string>{u"https://www.korvana.example.org"}));
}

}  // namespace
}  // namespace korvana::test
