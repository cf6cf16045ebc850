// The task management page against the scripted server: the exact bytes it sends, and what a
// good service never answers.

#include <QApplication>
#include <QTest>
#include <algorithm>
#include <optional>
#include <ranges>
#include <string>

#include "net/TextHelpers.h"
#include "platform/ui/TabBar.h"
#include "res/CDlgTaskListTemplate.h"
#include "session/Messages.h"
#include "session/Session.h"
#include "tests/fixtures/ScriptedHttpServer.h"
#include "tests/tasks/TaskListFixture.h"

namespace korvana::test {
namespace {

using namespace CDlgTaskListIds;

// The values go into the XML as they are, so a test must not put markup characters such as "&" or
// "<" into them.
struct Item {
  std::string id, owner, price, note, status = "0";
};

// The task and owner ids are derived from the item id with a letter in front: item 12 gets "t12"
// and "o12". A cell or request that takes the wrong one of the three ids therefore shows up in a
// comparison.
std::string ItemElement(const Item& item) {
  return "<TaskItem><Id>" + item.id + "</Id><Note>" + item.note + "</Note><Status>" + item.status +
         "</Status><Price>" + item.price +
         "</Price><View_CreateTime>2024-05-20 10:00:00</View_CreateTime>"
         "<View_TaskOwnerUsername>" +
         item.owner + "</View_TaskOwnerUsername><View_TaskId>t" + item.id +
         "</View_TaskId><View_TaskOwnerId>o" + item.id + "</View_TaskOwnerId></TaskItem>";
}

std::string ItemList(std::initializer_list<Item> items) {
  std::string xml = "<TaskItems>";
  for (const Item& item : items) xml += ItemElement(item);
  return xml + "</TaskItems>";
}

// Row 0 holds item 11 and row 1 holds item 12. Row numbers and ids never coincide, so a row number
// sent in place of an id is noticed.
const std::string kTwoItems =
    ItemList({{"11", "alice", "10", "first note", "0"}, {"12", "bob", "20", "second note", "1"}});

// The token is the one SetUp logs in with. Date 0 belongs to the first tab and date 1 to the
// second.
constexpr char kListToday[] = "/task-items?token=tok&date=0";
constexpr char kListHistory[] = "/task-items?token=tok&date=1";

// The edit and menu tests derive from this class and share its server. Opening the page sends no
// request here, so the first one recorded is the first list a test loads.
class TaskListFaultTest : public TaskListFixture {
 protected:
  void SetUp() override {
    TaskListFixture::SetUp();
    // The login is in place before the page opens, since the token is part of the address of every
    // list request.
    Session::Instance().SetLogin("tok", u"7", u"13800138001");
    OpenPage(server_.BaseUrl());
  }

  // The page's first list, answered with `answer`.
  void LoadWith(ScriptedReply answer) {
    // Queued before the load starts, so that the page's request finds this answer waiting.
    server_.Enqueue(std::move(answer));
    ASSERT_TRUE(Load());
  }

  // All requests so far in the order the server received them, list loads included.
  std::vector<std::string> Targets() const {
    std::vector<std::string> targets;
    for (const RecordedRequest& request : server_.Requests()) targets.push_back(request.target);
    return targets;
  }

  // Handles events meanwhile: the page's workers send to the user-interface thread before they
  // reach the server.
  bool ServerGot(std::size_t count, int patienceMs = kPatienceMs) {
    // This is true as soon as at least `count` requests have arrived, so callers that need an
    // exact number compare it themselves afterwards. The count covers the whole test, including
    // the first list.
    return QTest::qWaitFor([&] { return server_.Requests().size() >= count; }, patienceMs);
  }

  ScriptedHttpServer server_;
};

// All cases travel in one answer, one row per case, so the row number is also the index into
// `cases`.
TEST_F(TaskListFaultTest, RowsShowTheItemsWithProgressTextAndColour) {
  const struct {
    const char* status;  // nullptr: no Status element at all
    std::u16string text;
    std::optional<ui::GridColor> color;
  } cases[] = {
      {"0", u"进行中", std::nullopt},
      {"", u"进行中", std::nullopt},
      {nullptr, u"进行中", std::nullopt},
      {"1", u"已付款", ui::GridColor{51, 153, 0}},
      {"2", u"已收货", ui::GridColor{51, 0, 255}},
      // A status the client does not know is shown as it came.
      {"7", u"7", std::nullopt},
      {"paid", u"paid", std::nullopt},
  };
  std::string xml = "<TaskItems>";
  for (const auto& c : cases) {
    std::string element = ItemElement({"1", "alice", "10", "note", c.status ? c.status : ""});
    // ItemElement always writes a Status element. The 17 characters cut out here are the empty
    // "<Status></Status>", which turns the nullptr case into an item with no such element, as
    // opposed to an empty one.
    if (!c.status) element.replace(element.find("<Status></Status>"), 17, "");
    xml += element;
  }
  LoadWith(ScriptedReply::Status(200, xml + "</TaskItems>"));

  ASSERT_EQ(Grid().RowCount(), int(std::size(cases)));
  for (int row = 0; row < Grid().RowCount(); ++row) {
    SCOPED_TRACE(row);
    std::optional<ui::GridItem> progress = Grid().Item(row, kListProgress);
    ASSERT_TRUE(progress.has_value());
    EXPECT_EQ(progress->text, cases[row].text);
    // No colour in the table means that the cell must have none set, not that any colour will do.
    EXPECT_EQ(progress->textColor, cases[row].color);
    // Every row keeps one cell per column: the hidden ones are where they belong.
    EXPECT_EQ(Grid().ItemText(row, kListItemId), u"1");
    EXPECT_EQ(Grid().ItemText(row, kListTaskOwnerId), u"o1");
  }
  EXPECT_TRUE(boxes_.empty());
}

TEST_F(TaskListFaultTest, EveryCellHoldsItsFieldAndEveryRowItsButton) {
  LoadWith(ScriptedReply::Status(200, kTwoItems));
  ASSERT_EQ(Grid().RowCount(), 2);
  // Row 1 is item 12. The sixth cell has no text because it only holds the button, and the owner's
  // name comes twice: in the visible publisher column and again among the hidden cells.
  const std::u16string expected[] = {
      u"bob", u"20", u"second note", u"已付款", u"2024-05-20 10:00:00",
      u"",    u"12", u"bob",         u"t12",    u"o12"};
  for (int column = 0; column < kListColumnCount; ++column) {
    EXPECT_EQ(Grid().ItemText(1, column), expected[column]) << column;
  }
  std::optional<ui::GridItem> operation = Grid().Item(1, kListOperation);
  ASSERT_TRUE(operation.has_value());
  ASSERT_EQ(operation->buttons.size(), 1u);
  // It opens a menu: the Menu key and Shift+F10 press it too.
  EXPECT_EQ(operation->buttons[0],
            (ui::GridButton{u"操作", 40, 0, ui::GridColor{255, 0, 0}, /*opensMenu=*/true}));
  EXPECT_EQ(Reported(), (std::vector<std::string>{"show", "hide"}));
  EXPECT_EQ(Targets(), (std::vector<std::string>{kListToday}));
}

TEST_F(TaskListFaultTest, FieldNamesMatchExactlyAndTextBetweenRecordsGivesEmptyRows) {
  LoadWith(ScriptedReply::Status(
      200,
      "<TaskItems><TaskItem><id>1</id><price>10</price><status>2</status>"
      "<Extra>x</Extra><Price>first</Price><Price>second</Price><Id>5</Id></TaskItem>\n"
      "<TaskItem/></TaskItems>"));
  // The line break after the first record counts as a child of the root and gives row 1; the empty
  // element gives row 2.
  ASSERT_EQ(Grid().RowCount(), 3);
  EXPECT_EQ(Grid().ItemText(0, kListItemId), u"5");
  EXPECT_EQ(Grid().ItemText(0, kListPrice), u"second");     // the later element wins
  EXPECT_EQ(Grid().ItemText(0, kListProgress), u"进行中");  // "status" is not "Status"
  for (int row : {1, 2}) {
    SCOPED_TRACE(row);
    for (int column = 0; column < kListColumnCount; ++column) {
      // The progress cell is the exception in an empty row: a missing status reads as in progress,
      // as does the first record's lower-case "status".
      if (column != kListProgress) {
        EXPECT_EQ(Grid().ItemText(row, column), u"") << column;
      }
    }
    EXPECT_EQ(Grid().ItemText(row, kListProgress), u"进行中");
    EXPECT_EQ(Grid().Item(row, kListOperation)->buttons.size(), 1u);
  }
}

TEST_F(TaskListFaultTest, FailedLoadReportsAndKeepsTheRows) {
  LoadWith(ScriptedReply::Status(200, kTwoItems));
  // The first failure carries a well-formed empty list. If the page read the body of an error
  // answer, the grid would lose its rows, and the check on the publisher column would catch it.
  const struct {
    const char* name;
    ScriptedReply reply;
  } failures[] = {
      {"server error", ScriptedReply::Status(500, "<TaskItems/>")},
      {"forbidden", ScriptedReply::Status(403)},
      {"no answer", ScriptedReply::Close()},
      {"cut short", ScriptedReply::Truncated(200, "<TaskItems><TaskItem>", 400)},
  };
  for (const auto& failure : failures) {
    SCOPED_TRACE(failure.name);
    main_.Clear();
    LoadWith(failure.reply);
    EXPECT_EQ(Reported(), (std::vector<std::string>{"show", "box:未知错误", "hide"}));
    EXPECT_EQ(boxes_.back().caption, u"Korvana");
    EXPECT_EQ(ColumnTexts(kListPublisher), (std::vector<std::u16string>{u"alice", u"bob"}));
    // A failed load has to switch the tabs back on too, or the member could not choose a period
    // any more.
    EXPECT_TRUE(page_.IsEnabled(kPeriodTabs));
  }
}

TEST_F(TaskListFaultTest, AnswerThatIsNoListLeavesTheGridEmptyQuietly) {
  for (const char* body : {"", "not xml at all", "\xEF\xBB\xBF   ", "<TaskItems/>"}) {
    SCOPED_TRACE(body);
    // The grid is filled again for each body, so that an empty grid afterwards is the work of that
    // body and not left over from the one before.
    LoadWith(ScriptedReply::Status(200, kTwoItems));
    ASSERT_EQ(Grid().RowCount(), 2);
    main_.Clear();
    LoadWith(ScriptedReply::Status(200, body));
    // The task hall keeps its rows after such an answer; this page drops them and shows its
    // no-items text. Only a failed request leaves the old rows in place here.
    EXPECT_EQ(Grid().RowCount(), 0);
    EXPECT_EQ(Grid().NoItemsText(), u"没有任务记录");
    EXPECT_EQ(Reported(), (std::vector<std::string>{"show", "hide"}));
    EXPECT_TRUE(page_.IsEnabled(kPeriodTabs));
  }
  EXPECT_TRUE(boxes_.empty());
}

TEST_F(TaskListFaultTest, TabsSendTheirDateAndTheChoiceSurvivesAPageSwitch) {
  server_.SetDefaultReply(ScriptedReply::Status(200, kTwoItems));
  ASSERT_TRUE(Load());
  // Each tab click loads the list by itself. The page is then hidden and shown with the second tab
  // chosen, so the last load has to send date=1 again rather than fall back to the first tab.
  ASSERT_TRUE(ClickTab(1));
  ASSERT_TRUE(ClickTab(0));
  ASSERT_TRUE(ClickTab(1));
  page_.Hide();
  page_.Show();
  ASSERT_TRUE(Load());
  EXPECT_EQ(Targets(), (std::vector<std::string>{kListToday, kListHistory, kListToday, kListHistory,
                                                 kListHistory}));
  EXPECT_EQ(server_.Requests().back().method, "GET");
}

// The error box holds the load's worker: the tabs stay off until it is closed.
TEST_F(TaskListFaultTest, TabsCannotBeSwitchedWhileALoadRuns) {
  server_.Enqueue(ScriptedReply::Status(500));
  bool disabledDuringLoad = false;
  int selectedAfterClick = -1;
  // This runs while the box is open, which is the moment the load is still going on. The state is
  // copied into locals here and checked once the load has ended.
  ui::SetMessageBoxResponder([&](const ui::MessageBoxRequest&) {
    disabledDuringLoad = !page_.IsEnabled(kPeriodTabs);
    page_.Tabs(kPeriodTabs).ClickTab(1);
    selectedAfterClick = page_.Tabs(kPeriodTabs).Selected();
    return ui::kOk;
  });
  ASSERT_TRUE(Load());
  EXPECT_TRUE(disabledDuringLoad);
  EXPECT_EQ(selectedAfterClick, 0);
  // Only the failed load reached the server: the click on the switched-off tab neither moved the
  // selection nor sent a request.
  EXPECT_EQ(server_.Requests().size(), 1u);
}

// Starts each test with items 11 and 12 in the grid and with the events of that load cleared, so
// the events a test checks come from its own actions.
class TaskListEditTest : public TaskListFaultTest {
 protected:
  void SetUp() override {
    TaskListFaultTest::SetUp();
    LoadWith(ScriptedReply::Status(200, kTwoItems));
    main_.Clear();
  }

  // Requests after the first list.
  std::vector<RecordedRequest> Later() const {
    std::vector<RecordedRequest> requests = server_.Requests();
    // Needs at least one recorded request; the list loaded in SetUp provides it.
    requests.erase(requests.begin());
    return requests;
  }
};

TEST_F(TaskListEditTest, EditedPriceOrNoteIsSentEscapedWithTheRowsId) {
  // Only some characters are escaped: "&" becomes %26, "=" %3d, "?" %3f, "%" %25 and "#" %23.
  // Blanks, "+" and Chinese text go out as typed. So "5&10=?" is sent as "5%2610%3d%3f".
  const struct {
    int row;
    int column;
    QString typed;
    std::string body;
  } cases[] = {
      {1, kListPrice, "5&10=?", "price=5%2610%3d%3f&note=second note"},
      {0, kListNote, "100% #1 a+b", "price=10&note=100%25 %231 a+b"},
      // The row's other cell goes along as the grid holds it, the earlier edit included.
      {1, kListNote, QStringLiteral("要求=好"), "price=5%2610%3d%3f&note=要求%3d好"},
  };
  server_.SetDefaultReply(ScriptedReply::Status(200));
  std::size_t sent = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.body);
    main_.Clear();
    EditCell(c.row, c.column, c.typed);
    ASSERT_TRUE(WaitUntilIdle());
    // One more request per edit and no other: a saved edit does not load the list again.
    ASSERT_EQ(Later().size(), ++sent);
    // A copy, because Later() returns a temporary vector that is gone after this statement.
    const RecordedRequest edit = Later().back();
    EXPECT_EQ(edit.method, "POST");
    EXPECT_EQ(edit.target, "/task-item/update?token=tok&id=" + std::string(c.row ? "12" : "11"));
    EXPECT_EQ(edit.body, c.body);
    // The grid keeps what was typed; the escaping exists only in the request.
    EXPECT_EQ(Grid().ItemText(c.row, c.column), c.typed.toStdU16String());
    EXPECT_EQ(Reported(), (std::vector<std::string>{"show", "hide"}));
  }
  EXPECT_TRUE(boxes_.empty());
}

// Clicking another row commits the open edit once the focus has moved there: the edit still goes
// out for the row it was made in.
TEST_F(TaskListEditTest, EditCommittedByClickingAnotherRowGoesOutForItsOwnRow) {
  server_.SetDefaultReply(ScriptedReply::Status(200));
  // The editor is opened on item 11 and left open with the new price in it; the click on row 1
  // below is what commits it.
  DoubleClickCell(0, kListPrice);
  QLineEdit* editor = OpenEditor();
  ASSERT_NE(editor, nullptr);
  editor->selectAll();
  editor->insert("42");
  QTest::mouseClick(Viewport(), Qt::LeftButton, {}, CellRect(1, kListNote).center());
  // Two requests in all: the list from SetUp and the edit.
  ASSERT_TRUE(ServerGot(2));
  ASSERT_TRUE(WaitUntilIdle());
  ASSERT_EQ(Later().size(), 1u);
  EXPECT_EQ(Later()[0].target, "/task-item/update?token=tok&id=11");
  // The note comes from row 0 as well. Reading the focused row at commit time would have sent id
  // 12 and "second note" instead.
  EXPECT_EQ(Later()[0].body, "price=42&note=first note");
  EXPECT_EQ(Grid().FocusedRow(), 1);
}

TEST_F(TaskListEditTest, OnlyADoubleClickOnAnEditableColumnOpensTheEditor) {
  QPoint onPrice = CellRect(0, kListPrice).center();
  QTest::mouseClick(Viewport(), Qt::LeftButton, {}, onPrice);
  // The second click lands on a row that is already selected, which some item views take as a
  // request to edit.
  QTest::mouseClick(Viewport(), Qt::LeftButton, {}, onPrice);
  // Lets events posted by the clicks run first, so that an editor opened with a delay would be
  // seen.
  QApplication::processEvents();
  EXPECT_EQ(OpenEditor(), nullptr) << "single clicks";
  EXPECT_TRUE(Grid().IsRowSelected(0));

  for (int column : {kListPublisher, kListProgress, kListCreateTime}) {
    DoubleClickCell(1, column);
    EXPECT_EQ(OpenEditor(), nullptr) << column;
  }
  ASSERT_TRUE(WaitUntilIdle());
  EXPECT_EQ(Later().size(), 0u);
}

TEST_F(TaskListEditTest, RefusedEditIsReportedAndTheListLoadedAgain) {
  // On the second tab the reload has to ask for date=1, which shows that it keeps the chosen
  // period instead of using the first one.
  ASSERT_TRUE(ClickTab(1));
  const struct {
    const char* name;
    ScriptedReply reply;
  } refusals[] = {
      {"server error", ScriptedReply::Status(500)},
      {"forbidden", ScriptedReply::Status(403)},
      {"no answer", ScriptedReply::Close()},
  };
  for (const auto& refusal : refusals) {
    SCOPED_TRACE(refusal.name);
    // The order matters: the first answer refuses the edit, the second serves the reload that
    // follows it.
    server_.Enqueue(refusal.reply);
    server_.Enqueue(ScriptedReply::Status(200, kTwoItems));
    main_.Clear();
    EditCell(0, kListPrice, "999");
    ASSERT_TRUE(WaitUntilIdle());
    EXPECT_EQ(server_.Requests().back().target, kListHistory);
    // The box while the wait dialog is up, then the reload with its own wait dialog.
    EXPECT_EQ(Reported(), (std::vector<std::string>{"show", "box:修改未能保存，请重试。", "hide",
                                                    "show", "hide"}));
    // The typed "999" was in the grid when the edit was sent, and only the reload replaces it.
    EXPECT_EQ(Grid().ItemText(0, kListPrice), u"10") << "the service's value again";
  }
}

// While the edit's worker holds the request lock (its error box is open), a status change waits.
TEST_F(TaskListEditTest, AnEditAndAStatusChangeNeverOverlap) {
  // The first answer goes to the edit, so that its error box opens. The later requests all get the
  // two items, which serves the status change as well as the reloads.
  server_.Enqueue(ScriptedReply::Status(500));
  server_.SetDefaultReply(ScriptedReply::Status(200, kTwoItems));
  // Starts as true so that the test also fails if the responder never runs.
  bool statusSentWhileEditRan = true;
  ui::SetMessageBoxResponder([&](const ui::MessageBoxRequest& request) {
    main_.Record("box:" + WideToUtf8(request.text));
    ClickOperation(1, kPaidCommand);
    // The list and the edit are the two requests so far. A third within this second would be the
    // status change overtaking the edit. The wait handles events, so the change gets every chance
    // to go out if nothing holds it back.
    statusSentWhileEditRan = ServerGot(3, 1000);
    return ui::kOk;
  });
  EditCell(0, kListNote, "changed");
  // Five in all: the first list, the edit, its reload, the status change and that change's reload.
  ASSERT_TRUE(WaitFor([&] { return server_.Requests().size() >= 5; }));
  ASSERT_TRUE(WaitUntilIdle());
  EXPECT_FALSE(statusSentWhileEditRan);
  std::vector<std::string> targets;
  for (const RecordedRequest& request : Later()) targets.push_back(request.target);
  ASSERT_EQ(targets.size(), 4u);
  EXPECT_EQ(targets[0], "/task-item/update?token=tok&id=11");
  // After the edit: its reload, the status change and the status change's reload; list loads
  // take no lock, so the first reload may come anywhere among them.
  EXPECT_EQ(std::count(targets.begin() + 1, targets.end(),
                       std::string("/task-item/update?token=tok&id=12&status=1")),
            1);
  EXPECT_EQ(std::count(targets.begin() + 1, targets.end(), std::string(kListToday)), 2);
}

// Adds nothing of its own: the menu tests run on the same loaded page as the edit tests, under a
// separate suite name.
class TaskListMenuTest : public TaskListEditTest {};

TEST_F(TaskListMenuTest, MenuOpensAtTheButtonOnTheClickedRow) {
  // Command 0 stands for a menu closed without a choice. In the list below, id 0 with an empty
  // text is a separator.
  ClickOperation(1, 0);
  ASSERT_EQ(menus_.size(), 1u);
  const std::pair<int, std::u16string> expected[] = {
      {kTaskInfoCommand, u"任务信息"},
      {0, u""},
      {kInProgressCommand, u"进行中"},
      {kPaidCommand, u"已付款"},
      {kReceivedCommand, u"已收货"},
      {kDeleteCommand, u"删除任务"},
      {0, u""},
      {kReportCommand, u"举报"},
  };
  ASSERT_EQ(menus_[0].items.size(), std::size(expected));
  for (std::size_t i = 0; i < std::size(expected); ++i) {
    EXPECT_EQ(menus_[0].items[i].id, expected[i].first) << i;
    EXPECT_EQ(menus_[0].items[i].text, expected[i].second) << i;
  }
  // The menu has to open where the mouse was: 20 pixels in from the cell's left edge at half its
  // height, converted to screen coordinates.
  QRect cell = CellRect(1, kListOperation);
  QPoint clicked = Viewport()->mapToGlobal(QPoint(cell.left() + 20, cell.center().y()));
  EXPECT_EQ(menus_[0].screen, (ui::Point{clicked.x(), clicked.y()}));
  EXPECT_TRUE(Grid().IsRowSelected(1));
  EXPECT_EQ(Grid().FocusedRow(), 1);
  EXPECT_EQ(Later().size(), 0u) << "dismissed";
}

TEST_F(TaskListMenuTest, StatusCommandsSendTheirValueForTheRowAndReload) {
  server_.SetDefaultReply(ScriptedReply::Status(200, kTwoItems));
  // On the second tab, so that the reload after each change is seen to keep date=1.
  ASSERT_TRUE(ClickTab(1));
  // Every reload brings item 11 back with status 0, so the in-progress cases set what the row
  // already shows. They are sent all the same, the second time too.
  const struct {
    int command;
    int row;
    const char* target;
  } cases[] = {
      {kPaidCommand, 0, "/task-item/update?token=tok&id=11&status=1"},
      {kReceivedCommand, 1, "/task-item/update?token=tok&id=12&status=2"},
      {kInProgressCommand, 0, "/task-item/update?token=tok&id=11&status=0"},
      {kInProgressCommand, 0, "/task-item/update?token=tok&id=11&status=0"},  // again
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.target);
    std::size_t before = server_.Requests().size();
    main_.Clear();
    ClickOperation(c.row, c.command);
    ASSERT_TRUE(ServerGot(before + 2));
    ASSERT_TRUE(WaitUntilIdle());
    std::vector<RecordedRequest> requests = server_.Requests();
    // ServerGot is content with more requests than asked for, so the exact number is checked once
    // the page is idle.
    ASSERT_EQ(requests.size(), before + 2);
    // Status changes go out as GET with the value in the address, unlike edited cells, which are
    // posted.
    EXPECT_EQ(requests[before].method, "GET");
    EXPECT_EQ(requests[before].target, c.target);
    EXPECT_EQ(requests[before + 1].target, kListHistory);
    EXPECT_EQ(Reported(), (std::vector<std::string>{"show", "hide", "show", "hide"}));
  }
  EXPECT_TRUE(boxes_.empty());
}

TEST_F(TaskListMenuTest, FailedStatusChangeSaysNothingAndReloadsNothing) {
  // A refused edit shows a box and loads the list again; a refused status change does neither.
  // Each failure therefore adds exactly one request, and the wait dialog comes and goes once.
  for (ScriptedReply reply :
       {ScriptedReply::Status(500), ScriptedReply::Status(404), ScriptedReply::Close()}) {
    std::size_t before = server_.Requests().size();
    server_.Enqueue(reply);
    main_.Clear();
    ClickOperation(0, kPaidCommand);
    ASSERT_TRUE(ServerGot(before + 1));
    ASSERT_TRUE(WaitUntilIdle());
    EXPECT_EQ(server_.Requests().size(), before + 1);
    EXPECT_EQ(Reported(), (std::vector<std::string>{"show", "hide"}));
  }
  EXPECT_TRUE(boxes_.empty());
  EXPECT_EQ(ColumnTexts(kListPrice), (std::vector<std::u16string>{u"10", u"20"}));
}

TEST_F(TaskListMenuTest, DeleteAsksFirstAndOnlyOkDeletes) {
  // Only the first question is answered with Cancel; the second delete below goes through.
  boxAnswers_ = {ui::kCancel};
  ClickOperation(1, kDeleteCommand);
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0].text, u"是否确定删除此条任务？");
  EXPECT_EQ(boxes_[0].caption, u"删除确认");
  EXPECT_EQ(boxes_[0].buttons, ui::MessageBoxButtons::OkCancel);
  EXPECT_EQ(boxes_[0].raisedBy, &page_);
  ASSERT_TRUE(WaitUntilIdle());
  EXPECT_EQ(Later().size(), 0u) << "cancelled";

  // This answers both the delete and the reload after it; the list without item 12 is what leaves
  // one row in the grid.
  server_.SetDefaultReply(ScriptedReply::Status(200, ItemList({{"11", "alice", "10", "n"}})));
  ClickOperation(1, kDeleteCommand);
  // The first list, the delete and its reload. Deleting is a status change too, with the value 99.
  ASSERT_TRUE(ServerGot(3));
  ASSERT_TRUE(WaitUntilIdle());
  ASSERT_EQ(Later().size(), 2u);
  EXPECT_EQ(Later()[0].target, "/task-item/update?token=tok&id=12&status=99");
  EXPECT_EQ(Later()[1].target, kListToday);
  EXPECT_EQ(Grid().RowCount(), 1);
}

// The wait dialog does not block the page, so a reload may land while the menu or the delete
// confirmation is open. The focus follows the item through it (or goes, with the item). The
// command still goes out for the item whose button was clicked, and not at all once that item
// has left the list.
TEST_F(TaskListMenuTest, CommandsActOnTheClickedItemWhateverAReloadDidMeanwhile) {
  const std::string withoutItem12 = ItemList({{"11", "alice", "10", "first note"}});
  enum class ReloadIn { Menu, Confirmation };
  // `sent` is the one change request the case must produce, or nothing when the clicked item has
  // left the list and no change may go out.
  const struct {
    const char* name;
    int command;
    ReloadIn reloadIn;
    std::string reloaded;
    std::optional<std::string> sent;
  } cases[] = {
      {"paid, menu, item kept", kPaidCommand, ReloadIn::Menu, kTwoItems,
       "/task-item/update?token=tok&id=12&status=1"},
      {"paid, menu, item gone", kPaidCommand, ReloadIn::Menu, withoutItem12, std::nullopt},
      {"delete, menu, item kept", kDeleteCommand, ReloadIn::Menu, kTwoItems,
       "/task-item/update?token=tok&id=12&status=99"},
      {"delete, menu, item gone", kDeleteCommand, ReloadIn::Menu, withoutItem12, std::nullopt},
      {"delete, confirmation, item kept", kDeleteCommand, ReloadIn::Confirmation, kTwoItems,
       "/task-item/update?token=tok&id=12&status=99"},
      {"delete, confirmation, item gone", kDeleteCommand, ReloadIn::Confirmation, withoutItem12,
       std::nullopt},
  };
  server_.SetDefaultReply(ScriptedReply::Status(200, kTwoItems));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(Load());  // both items listed again
    // Counted only after this load, so the numbers below cover just the reload made by the
    // responder and what the command sends.
    const std::size_t before = server_.Requests().size();
    // Called from inside a responder, so the whole reload finishes while the menu or the question
    // is still open. The focus was on item 12, the clicked row, when it began.
    auto reload = [&] {
      server_.Enqueue(ScriptedReply::Status(200, c.reloaded));
      page_.Send(UM_REFRESH);
      EXPECT_TRUE(WaitUntilIdle());
      const int focused = Grid().FocusedRow();
      if (c.sent) {
        EXPECT_EQ(Grid().ItemText(focused, kListItemId), u"12") << "the focus followed the item";
      } else {
        EXPECT_EQ(focused, -1) << "the focused item left the list";
      }
    };
    int confirmations = 0;
    ui::SetMenuResponder([&](const std::vector<ui::MenuItem>&, ui::Point) {
      if (c.reloadIn == ReloadIn::Menu) reload();
      return c.command;
    });
    ui::SetMessageBoxResponder([&](const ui::MessageBoxRequest&) {
      ++confirmations;
      if (c.reloadIn == ReloadIn::Confirmation) reload();
      return ui::kOk;
    });
    // The command passed here is 0 because the responder set above chooses the command itself.
    ClickOperation(1, 0);
    ASSERT_TRUE(WaitUntilIdle());
    // With a change sent: the responder's reload, the change and the change's own reload. Without
    // one, only the responder's reload.
    const std::size_t expected = before + (c.sent ? 3 : 1);  // the change's own reload follows
    ASSERT_TRUE(ServerGot(expected));
    ASSERT_TRUE(WaitUntilIdle());
    std::vector<std::string> changes;
    for (const std::string& target : Targets() | std::views::drop(before)) {
      if (target.starts_with("/task-item/update")) changes.push_back(target);
    }
    EXPECT_EQ(server_.Requests().size(), expected);
    EXPECT_EQ(changes, c.sent ? std::vector<std::string>{*c.sent} : std::vector<std::string>{});
    const bool gone = !c.sent;
    // Deleting asks unless the item went while the menu was open, since then there is nothing left
    // to ask about. If it goes during the question, the question has been counted, but nothing is
    // sent.
    const bool asked = c.command == kDeleteCommand && !(gone && c.reloadIn == ReloadIn::Menu);
    EXPECT_EQ(confirmations, asked ? 1 : 0);
  }
}

TEST_F(TaskListMenuTest, InformationAndReportAreNotThereYet) {
  for (int command : {kTaskInfoCommand, kReportCommand}) {
    // Cleared for each command so that index 0 is that command's box. The events in main_ are not
    // cleared, which is why the last check finds both boxes.
    boxes_.clear();
    ClickOperation(0, command);
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0].text, u"此功能待加入。");
    EXPECT_EQ(boxes_[0].buttons, ui::MessageBoxButtons::Ok);
  }
  ASSERT_TRUE(WaitUntilIdle());
  EXPECT_EQ(Later().size(), 0u);
  EXPECT_EQ(Reported(), (std::vector<std::string>{"box:此功能待加入。", "box:此功能待加入。"}));
}

TEST_F(TaskListMenuTest, RightButtonOpensNothingAndSelectsNothing) {
  QRect button = CellRect(1, kListOperation);
  // One point on the button and one on a cell that can be edited. Press, release and double click
  // are each sent with the right button, covering the gestures that would open the menu or an
  // editor with the left one.
  for (QPoint at :
       {QPoint(button.left() + 20, button.center().y()), CellRect(0, kListPrice).center()}) {
    QTest::mousePress(Viewport(), Qt::RightButton, {}, at);
    QTest::mouseRelease(Viewport(), Qt::RightButton, {}, at);
    QTest::mouseDClick(Viewport(), Qt::RightButton, {}, at);
  }
  QApplication::processEvents();
  EXPECT_TRUE(menus_.empty());
  EXPECT_FALSE(Grid().IsRowSelected(0));
  EXPECT_FALSE(Grid().IsRowSelected(1));
  EXPECT_EQ(Later().size(), 0u);
}

TEST_F(TaskListMenuTest, ActionsFindTheirRowAfterTheMemberSorted) {
  // After sorting, row 0 shows item 12, which the service listed second. Looking the id up by the
  // service's order would send 11.
  Grid().SortBy(kListPublisher, /*ascending=*/false);
  ASSERT_EQ(ColumnTexts(kListPublisher), (std::vector<std::u16string>{u"bob", u"alice"}));
  server_.SetDefaultReply(ScriptedReply::Status(200, kTwoItems));
  ClickOperation(0, kReceivedCommand);
  ASSERT_TRUE(ServerGot(2));
  ASSERT_TRUE(WaitUntilIdle());
  EXPECT_EQ(Later().at(0).target, "/task-item/update?token=tok&id=12&status=2");
}

}  // namespace
}  // namespace korvana::test
