// The task hall against the scripted server: what a good service never answers.

#include <string>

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
    room_.Click(CDlgRoom::kRefreshButton);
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
    EXPECT_EQ(ColumnTexts(CDlgRoom::kPublisherColumn),
              (std::vector<std::u16string>{u"alice", u"bob"}));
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
  EXPECT_EQ(ColumnTexts(CDlgRoom::kPublisherColumn),
            (std::vector<std::u16string>{u"alice", u"", u"bob", u""}));
  for (int row : {1, 3}) {
    for (int column = 0; column < Grid().ColumnCount(); ++column) {
      EXPECT_EQ(Grid().ItemText(row, column), u"") << row << ", " << column;
    }
    // Even an empty row carries its contact button.
    ASSERT_TRUE(Grid().Item(row, CDlgRoom::kContactColumn).has_value());
    EXPECT_EQ(Grid().Item(row, CDlgRoom::kContactColumn)->buttons.size(), 1u);
  }
  EXPECT_EQ(Grid().ItemText(2, CDlgRoom::kTaskIdColumn), u"2");
  EXPECT_EQ(Grid().ItemText(2, CDlgRoom::kOwnerQqColumn), u"qq2");
}

TEST_F(TaskHallFaultTest, PriceFilterIsSentAsTyped) {
  OpenWith(ScriptedReply::Status(200, kTwoTasks));
  EXPECT_EQ(server_.Requests().at(0).target, "/tasks?price=");
  for (const char* typed : {"0099", "188"}) {
    room_.SetText(CDlgRoom::kPriceFilter, u"");
    TypeInFilter(typed);
    RefreshWith(ScriptedReply::Status(200, kTwoTasks));
    EXPECT_EQ(server_.Requests().back().target, std::string("/tasks?price=") + typed);
    EXPECT_EQ(server_.Requests().back().method, "GET");
  }
}

}  // namespace
}  // namespace korvana::test
