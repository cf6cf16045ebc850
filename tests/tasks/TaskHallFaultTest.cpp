// The task hall against the scripted server: what a good service never answers.

#include <QApplication>
#include <QTest>
#include <string>

#include "res/CDlgChatBoxTemplate.h"
#include "res/CDlgRoomTemplate.h"
#include "session/Session.h"
#include "tests/fixtures/ScriptedHttpServer.h"
#include "tests/tasks/HallFixture.h"

namespace korvana::test {
namespace {

std::string TaskElement(const std::string& id, const std::string& user, const std::string& price) {
  return "<Task><Id>" + id + "</Id><View_CreateTime>2024-05-01 10:00:00</View_CreateTime>" +
         "<Note>note " + id + "</Note><Price>" + price + "</Price><View_OwnerUsername>" + user +
         "</View_OwnerUsername><View_UserId>" + id + "</View_UserId><OwnerQQ>qq" + id +
         "</OwnerQQ></Task>";
}

const std::string kTwoTasks =
    "<Tasks>" + TaskElement("1", "alice", "10") + TaskElement("2", "bob", "20") + "</Tasks>";

class TaskHallFaultTest : public HallFixture {
 protected:
  // The page loads once by itself; that first answer is given here.
  void OpenWith(ScriptedReply firstAnswer) {
    server_.Enqueue(std::move(firstAnswer));
    OpenHall(server_.BaseUrl());
  }

  void RefreshWith(ScriptedReply answer) {
    server_.Enqueue(std::move(answer));
    int before = LoadsEnded();
    room_.Click(CDlgRoomIds::kRefreshButton);
    ASSERT_TRUE(WaitForLoads(before + 1));
  }

  ScriptedHttpServer server_;
};

TEST_F(TaskHallFaultTest, FailedLoadReportsAndKeepsTheRows) {
  OpenWith(ScriptedReply::Status(200, kTwoTasks));
  const struct {
    const char* name;
    ScriptedReply reply;
  } failures[] = {
      {"server error", ScriptedReply::Status(500, "<Tasks></Tasks>")},
      {"not found", ScriptedReply::Status(404)},
      {"no answer", ScriptedReply::Close()},
      {"cut short", ScriptedReply::Truncated(200, "<Tasks><Task>", 400)},
  };
  for (const auto& failure : failures) {
    SCOPED_TRACE(failure.name);
    main_.Clear();
    RefreshWith(failure.reply);
    // The box comes while the wait dialog is up; it is hidden once the box is closed.
    EXPECT_EQ(main_.Events(), (std::vector<std::string>{"show", "box:获取数据出现错误。", "hide"}));
    ASSERT_FALSE(boxes_.empty());
    EXPECT_EQ(boxes_.back().caption, u"Korvana");
    EXPECT_EQ(boxes_.back().buttons, ui::MessageBoxButtons::Ok);
    EXPECT_EQ(ColumnTexts(kHallPublisher), (std::vector<std::u16string>{u"alice", u"bob"}));
  }
}

TEST_F(TaskHallFaultTest, AnswerThatIsNoListKeepsTheRowsQuietly) {
  OpenWith(ScriptedReply::Status(200, kTwoTasks));
  for (const char* body : {"", "not xml at all", "\xEF\xBB\xBF   "}) {
    SCOPED_TRACE(body);
    main_.Clear();
    RefreshWith(ScriptedReply::Status(200, body));
    EXPECT_EQ(main_.Events(), (std::vector<std::string>{"show", "hide"}));
    EXPECT_EQ(Grid().RowCount(), 2);
  }
  EXPECT_TRUE(boxes_.empty());
}

TEST_F(TaskHallFaultTest, RootWithoutChildrenEmptiesTheGrid) {
  OpenWith(ScriptedReply::Status(200, kTwoTasks));
  RefreshWith(ScriptedReply::Status(200, "<Tasks/>"));
  EXPECT_EQ(Grid().RowCount(), 0);
  EXPECT_TRUE(boxes_.empty());
}

TEST_F(TaskHallFaultTest, TextBetweenRecordsGivesEmptyRows) {
  OpenWith(ScriptedReply::Status(200, "<Tasks>" + TaskElement("1", "alice", "10") + "\n" +
                                          TaskElement("2", "bob", "20") + "<Task/></Tasks>"));
  ASSERT_EQ(Grid().RowCount(), 4);
  EXPECT_EQ(ColumnTexts(kHallPublisher), (std::vector<std::u16string>{u"alice", u"", u"bob", u""}));
  for (int row : {1, 3}) {
    for (int column = 0; column < Grid().ColumnCount(); ++column) {
      EXPECT_EQ(Grid().ItemText(row, column), u"") << row << ", " << column;
    }
    // Even an empty row carries its contact button.
    ASSERT_TRUE(Grid().Item(row, kHallContact).has_value());
    EXPECT_EQ(Grid().Item(row, kHallContact)->buttons.size(), 1u);
  }
  EXPECT_EQ(Grid().ItemText(2, kHallTaskId), u"2");
  EXPECT_EQ(Grid().ItemText(2, kHallOwnerQq), u"qq2");
}

TEST_F(TaskHallFaultTest, ContactOnAnEmptyRowOpensNoChat) {
  OpenWith(ScriptedReply::Status(200, "<Tasks>" + TaskElement("1", "alice", "10") + "\n" +
                                          TaskElement("2", "bob", "20") + "<Task/></Tasks>"));
  ASSERT_EQ(Grid().RowCount(), 4);
  Session::Instance().SetLogin("token", u"99", u"13800138001");
  for (int row : {1, 3}) {
    main_.Clear();
    ClickContact(row);
    EXPECT_EQ(room_.ChatWindows().Size(), 0u) << row;
    EXPECT_TRUE(main_.Events().empty()) << row;
  }
  EXPECT_TRUE(boxes_.empty());
  // A row with a task and a publisher still opens its conversation.
  ClickContact(2);
  ASSERT_EQ(room_.ChatWindows().Size(), 1u);
  CDlgChatBox* chat = room_.ChatWindows().Find(ChatWindowRegistry::Key(u"2", u"2"));
  ASSERT_NE(chat, nullptr);
  // Its details load on a worker, which has to end before the page does.
  EXPECT_TRUE(WaitFor([&] { return chat->Text(CDlgChatBoxIds::kShopLabel) != u"***"; }));
}

// A publisher without chat is named by QQ number, also on a row that names no task.
TEST_F(TaskHallFaultTest, ChatOffShowsTheQqWhateverTheTaskId) {
  OpenWith(ScriptedReply::Status(
      200,
      "<Tasks><Task><View_UserId>0</View_UserId><OwnerQQ>30003003</OwnerQQ></Task>"
      "<Task><Id></Id><View_UserId>0</View_UserId><OwnerQQ>40004004</OwnerQQ></Task>"
      "<Task><Id>7</Id><View_UserId>0</View_UserId><OwnerQQ>50005005</OwnerQQ></Task></Tasks>"));
  ASSERT_EQ(Grid().RowCount(), 3);
  Session::Instance().SetLogin("token", u"99", u"13800138001");
  const QString qqs[] = {"30003003", "40004004", "50005005"};
  for (int row = 0; row < 3; ++row) {
    std::optional<NoChatShown> shown = ClickContactReadingNoChat(row);
    ASSERT_TRUE(shown.has_value()) << row;
    EXPECT_EQ(shown->qq, qqs[row]);
  }
  EXPECT_EQ(room_.ChatWindows().Size(), 0u);
  EXPECT_TRUE(boxes_.empty());
}

TEST_F(TaskHallFaultTest, PriceFilterIsSentAsTyped) {
  OpenWith(ScriptedReply::Status(200, kTwoTasks));
  EXPECT_EQ(server_.Requests().at(0).target, "/tasks?price=");
  for (const char* typed : {"0099", "188"}) {
    room_.SetText(CDlgRoomIds::kPriceFilter, u"");
    TypeInFilter(typed);
    RefreshWith(ScriptedReply::Status(200, kTwoTasks));
    EXPECT_EQ(server_.Requests().back().target, std::string("/tasks?price=") + typed);
    EXPECT_EQ(server_.Requests().back().method, "GET");
  }
}

// The error box holds the refresh lock for as long as the member leaves it open, while the minute
// timer and the member keep asking: one load more afterwards, not one (and one more box) each.
TEST_F(TaskHallFaultTest, TriggersWhileAnErrorBoxIsOpenAddOneLoadNotOneEach) {
  OpenWith(ScriptedReply::Status(200, kTwoTasks));
  server_.SetDefaultReply(ScriptedReply::Status(200, kTwoTasks));
  server_.Enqueue(ScriptedReply::Status(500));
  int boxes = 0;
  ui::SetMessageBoxResponder([&](const ui::MessageBoxRequest&) {
    ++boxes;
    for (int minute = 0; minute < 5; ++minute) room_.OnTimer(CDlgRoom::kAutoRefreshTimer);
    room_.Click(CDlgRoomIds::kRefreshButton);
    QApplication::processEvents();  // the triggers are posted: let each reach the page
    return ui::kOk;
  });
  const std::size_t before = server_.Requests().size();
  const int loads = LoadsEnded();

  room_.Click(CDlgRoomIds::kRefreshButton);

  ASSERT_TRUE(WaitForLoads(loads + 2));
  // A third load would follow at once from a local server; none may come.
  EXPECT_FALSE(QTest::qWaitFor([&] { return LoadsEnded() > loads + 2; }, 1000));
  EXPECT_EQ(server_.Requests().size(), before + 2);
  EXPECT_EQ(boxes, 1);
  EXPECT_EQ(Grid().RowCount(), 2);
}

// Two quick triggers while nothing waits still both load, one after the other.
TEST_F(TaskHallFaultTest, ARefreshAskedForDuringALoadRunsAfterIt) {
  OpenWith(ScriptedReply::Status(200, kTwoTasks));
  server_.SetDefaultReply(ScriptedReply::Status(200, kTwoTasks));
  const std::size_t before = server_.Requests().size();
  const int loads = LoadsEnded();
  room_.Click(CDlgRoomIds::kRefreshButton);
  ASSERT_TRUE(QTest::qWaitFor([&] { return server_.Requests().size() > before; }, 10000));
  room_.Click(CDlgRoomIds::kRefreshButton);
  ASSERT_TRUE(WaitForLoads(loads + 2));
  EXPECT_EQ(server_.Requests().size(), before + 2);
}

}  // namespace
}  // namespace korvana::test
