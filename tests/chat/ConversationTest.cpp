// Two members' main windows in one process, each with its own message poller, talking through
// the real service: the hall's contact button, the chat-window registry, the poller and the
// handler that files incoming messages.

#include <QApplication>
#include <QTableView>
#include <QTest>
#include <QWidget>
#include <algorithm>
#include <atomic>
#include <filesystem>
#include <memory>
#include <optional>

#include "app/CKorvanaDlg.h"
#include "app/MessagePoller.h"
#include "chat/ChatHistory.h"
#include "chat/ConversationHistory.h"
#include "net/ServiceApi.h"
#include "net/TextHelpers.h"
#include "platform/ui/grid/ReportGrid.h"
#include "res/CDlgChatBoxTemplate.h"
#include "res/CDlgRoomTemplate.h"
#include "session/Messages.h"
#include "tasks/ChatWindowRegistry.h"
#include "tasks/TaskHallGrid.h"
#include "tests/chat/ChatTestSupport.h"

namespace korvana::test {
namespace {

using CDlgChatBoxIds::kMessageGrid;

constexpr std::u16string_view kOwnTask = u"亲，这是你自己发布的任务，不能联系自己。";

// One member's client: the main window with its hall, and the member it logs in.
struct Client {
  CKorvanaDlg* window = nullptr;
  Member member;

  ChatWindowRegistry& Chats() const { return window->Room().ChatWindows(); }
  CDlgChatBox* ChatWith(const Member& other, const std::u16string& taskId) const {
    return Chats().Find(ChatWindowRegistry::Key(other.id, taskId));
  }
};

class Conversation : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    boxes_.emplace();
    MessagePoller::SetPeriodForTests(std::chrono::milliseconds(100));
  }

  void TearDown() override {
    // The windows go when the test ends, and their pollers with them.
    MessagePoller::SetPeriodForTests(MessagePoller::kPeriod);
    ShellTest::TearDown();
  }

  void UseDemoService() {
    InProcessService& service = KeptService(DemoService());
    apiBase_ = service.ApiUrl();
    UseService(apiBase_, service.UpdateUrl());
  }

  // Kept until the test ends, with the pollers and the hall's workers that serve it. The first
  // client's window is the application's main window.
  Client OpenClient(std::u16string_view account) {
    Client client;
    client.member = LogIn(apiBase_, account);
    client.window = &TestScope::Keep<CKorvanaDlg>();
    if (ui::Application::MainWindow() == nullptr) ui::Application::SetMainWindow(client.window);
    client.window->CreateModeless(nullptr);
    client.window->Show();
    ui::ReportGrid& hall = client.window->Room().Grid(CDlgRoomIds::kGrid);
    EXPECT_TRUE(WaitFor([&] { return hall.RowCount() > 0; }));
    return client;
  }

  // What the login worker does after a successful login: the poller starts with this token.
  static void StartPolling(const Client& client) {
    ActAs(client.member);
    client.window->Send(UM_START_MESSAGE_POLL);
  }

  // Clicks the row's contact button as the member does, logged in as the client's member.
  static void Contact(const Client& client, const std::u16string& taskId) {
    ActAs(client.member);
    CDlgRoom& room = client.window->Room();
    ui::ReportGrid& grid = room.Grid(CDlgRoomIds::kGrid);
    int row = 0;
    while (row < grid.RowCount() && grid.ItemText(row, kHallTaskId) != taskId) ++row;
    ASSERT_LT(row, grid.RowCount()) << "no task " << WideToUtf8(taskId);
    auto* view = static_cast<QTableView*>(room.ControlWidget(CDlgRoomIds::kGrid));
    QRect cell = view->visualRect(view->model()->index(row, kHallContact));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {},
                      QPoint(cell.left() + 40, cell.center().y()));
  }

  static bool Shown(CDlgChatBox* window) {
    return window != nullptr && window->IsVisible() && !window->Widget()->isMinimized();
  }

  // Waits until the client has a shown chat window with the other member about the task whose
  // conversation has `rows` rows.
  static CDlgChatBox* WaitForChat(const Client& client, const Member& other,
                                  const std::u16string& taskId, int rows) {
    CDlgChatBox* found = nullptr;
    bool arrived = WaitFor([&] {
      found = client.ChatWith(other, taskId);
      return Shown(found) && found->Grid(kMessageGrid).RowCount() == rows;
    });
    EXPECT_TRUE(arrived) << "no chat about " << WideToUtf8(taskId) << " with " << rows << " rows";
    return arrived ? found : nullptr;
  }

  static std::u16string MessageOf(CDlgChatBox& window, int row) {
    return window.Grid(kMessageGrid).ItemText(row, 0).substr(19);
  }

  std::string apiBase_;
  std::optional<MessageBoxes> boxes_;  // after the shell's set-up, which answers quietly
};

TEST_F(Conversation, MembersTalkAboutATaskBothWays) {
  UseDemoService();
  Client a = OpenClient(kMemberA);
  Client b = OpenClient(kMemberB);
  StartPolling(a);
  StartPolling(b);
  const std::u16string task = TasksOf(apiBase_, kMemberB)[1].id;

  Contact(a, task);
  CDlgChatBox* atA = a.ChatWith(b.member, task);
  ASSERT_TRUE(Shown(atA));
  EXPECT_EQ(atA->Title(), u"正在和用户 13912345678 对任务 " + task + u" 沟通中 - 聊天窗口");
  ActAs(a.member);
  ASSERT_TRUE(SendAndWait(*atA, QStringLiteral("这个任务还要人吗？& 100%")));

  CDlgChatBox* atB = WaitForChat(b, a.member, task, 1);
  ASSERT_NE(atB, nullptr);
  EXPECT_EQ(atB->Title(), u"正在和用户 13800138001 对任务 " + task + u" 沟通中 - 聊天窗口");
  std::u16string line = atB->Grid(kMessageGrid).ItemText(0, 0);
  EXPECT_TRUE(LooksLikeTimestamp(line.substr(0, 19)));
  EXPECT_EQ(MessageOf(*atB, 0), u"\n这个任务还要人吗？& 100%");
  EXPECT_EQ(atB->Grid(kMessageGrid).Item(0, 0)->align, ui::GridAlign::Left);

  ActAs(b.member);
  ASSERT_TRUE(SendAndWait(*atB, QStringLiteral("要的")));
  ASSERT_EQ(WaitForChat(a, b.member, task, 2), atA);
  EXPECT_EQ(MessageOf(*atA, 1), u"\n要的");
  EXPECT_EQ(atA->Grid(kMessageGrid).Item(0, 0)->align, ui::GridAlign::Right);
  EXPECT_EQ(atA->Grid(kMessageGrid).Item(1, 0)->align, ui::GridAlign::Left);
  EXPECT_EQ(a.Chats().Size(), 1u);
  EXPECT_EQ(b.Chats().Size(), 1u);
  EXPECT_TRUE(boxes_->Shown().empty());
}

// Everything is sent before B's poller starts, so B's first answer carries all three.
TEST_F(Conversation, OneAnswerFilesEachMessageIntoTheWindowOfItsTask) {
  UseDemoService();
  Client a = OpenClient(kMemberA);
  Client b = OpenClient(kMemberB);
  const std::vector<TaskRecord> tasks = TasksOf(apiBase_, kMemberB);
  Contact(a, tasks[0].id);
  CDlgChatBox* first = a.ChatWith(b.member, tasks[0].id);
  ASSERT_NE(first, nullptr);
  ASSERT_TRUE(SendAndWait(*first, QStringLiteral("第一条")));
  ASSERT_TRUE(SendAndWait(*first, QStringLiteral("第二条")));
  Contact(a, tasks[1].id);
  CDlgChatBox* second = a.ChatWith(b.member, tasks[1].id);
  ASSERT_NE(second, nullptr);
  ASSERT_NE(second, first);
  ASSERT_TRUE(SendAndWait(*second, QStringLiteral("另一个任务")));

  StartPolling(b);

  CDlgChatBox* two = WaitForChat(b, a.member, tasks[0].id, 2);
  CDlgChatBox* one = WaitForChat(b, a.member, tasks[1].id, 1);
  ASSERT_TRUE(two && one);
  EXPECT_EQ(MessageOf(*two, 0), u"\n第一条");
  EXPECT_EQ(MessageOf(*two, 1), u"\n第二条");
  EXPECT_EQ(MessageOf(*one, 0), u"\n另一个任务");
  EXPECT_EQ(b.Chats().Size(), 2u);
}

TEST_F(Conversation, AHiddenOrMinimisedWindowComesBackWithTheNewMessageLast) {
  UseDemoService();
  Client a = OpenClient(kMemberA);
  Client b = OpenClient(kMemberB);
  StartPolling(b);
  const std::u16string task = TasksOf(apiBase_, kMemberB)[0].id;
  Contact(a, task);
  CDlgChatBox* atA = a.ChatWith(b.member, task);
  ASSERT_NE(atA, nullptr);
  ASSERT_TRUE(SendAndWait(*atA, QStringLiteral("一")));
  CDlgChatBox* atB = WaitForChat(b, a.member, task, 1);
  ASSERT_NE(atB, nullptr);

  QTest::keyClick(atB->Widget(), Qt::Key_Escape);  // the member closes it
  ASSERT_FALSE(atB->IsVisible());
  ASSERT_TRUE(SendAndWait(*atA, QStringLiteral("二")));
  ASSERT_EQ(WaitForChat(b, a.member, task, 2), atB);
  EXPECT_EQ(MessageOf(*atB, 1), u"\n二");

  atB->Widget()->showMinimized();
  ASSERT_TRUE(SendAndWait(*atA, QStringLiteral("三")));
  ASSERT_EQ(WaitForChat(b, a.member, task, 3), atB);
  EXPECT_EQ(MessageOf(*atB, 2), u"\n三");
  EXPECT_EQ(b.Chats().Size(), 1u);
}

TEST_F(Conversation, TheContactButtonBringsBackTheOneWindowOfItsTask) {
  UseDemoService();
  Client a = OpenClient(kMemberA);
  const std::vector<TaskRecord> tasks = TasksOf(apiBase_, kMemberD);
  Member d = LogIn(apiBase_, kMemberD);

  // A message from D about D's first task opens a window through the poller first.
  std::string unused;
  ASSERT_EQ(Perform(api::SendChat(apiBase_, d.token, u"在吗", a.member.id, tasks[0].id), unused),
            200);
  StartPolling(a);
  CDlgChatBox* fromPoller = WaitForChat(a, d, tasks[0].id, 1);
  ASSERT_NE(fromPoller, nullptr);

  Contact(a, tasks[0].id);
  EXPECT_EQ(a.ChatWith(d, tasks[0].id), fromPoller);
  QTest::keyClick(fromPoller->Widget(), Qt::Key_Escape);
  Contact(a, tasks[0].id);
  EXPECT_TRUE(Shown(fromPoller));
  EXPECT_EQ(RowTexts(*fromPoller).size(), 1u);

  // The publisher's other task is another conversation.
  Contact(a, tasks[1].id);
  CDlgChatBox* other = a.ChatWith(d, tasks[1].id);
  ASSERT_TRUE(Shown(other));
  EXPECT_NE(other, fromPoller);
  EXPECT_EQ(a.Chats().Size(), 2u);
  EXPECT_TRUE(boxes_->Shown().empty());
}

TEST_F(Conversation, OwnTaskIsRefused) {
  UseDemoService();
  Client a = OpenClient(kMemberA);
  const std::vector<TaskRecord> own = TasksOf(apiBase_, kMemberA);
  ASSERT_EQ(own.size(), 1u);
  Contact(a, own[0].id);
  EXPECT_EQ(boxes_->Texts(), std::vector<std::u16string>{std::u16string(kOwnTask)});
  EXPECT_EQ(a.Chats().Size(), 0u);
}

struct OwnIdCase {
  const char* name;
  std::u16string sessionUserId;
  bool refused;
};

void PrintTo(const OwnIdCase& c, std::ostream* out) { *out << c.name; }

class OwnId : public Conversation, public ::testing::WithParamInterface<OwnIdCase> {};

// Ids compare without regard to letter case; the hall lists the publisher as "Ab7".
TEST_P(OwnId, IsComparedIgnoringLetterCase) {
  ScriptedHttpServer& server = KeptServer();
  server.SetDefaultReply(ScriptedReply::Status(
      200,
      "<Tasks><Task><Id>T1</Id><View_OwnerUsername>13912345678</View_OwnerUsername>"
      "<View_UserId>Ab7</View_UserId><OwnerQQ>1</OwnerQQ></Task></Tasks>"));
  UseService(server.BaseUrl(), server.BaseUrl());
  Client a;
  a.member = Member{"tok", GetParam().sessionUserId, u"13800138001"};
  a.window = &TestScope::Keep<CKorvanaDlg>();
  ui::Application::SetMainWindow(a.window);
  a.window->CreateModeless(nullptr);
  ASSERT_TRUE(WaitFor([&] { return a.window->Room().Grid(CDlgRoomIds::kGrid).RowCount() == 1; }));

  Contact(a, u"T1");

  if (GetParam().refused) {
    EXPECT_EQ(boxes_->Texts(), std::vector<std::u16string>{std::u16string(kOwnTask)});
    EXPECT_EQ(a.Chats().Size(), 0u);
  } else {
    EXPECT_TRUE(boxes_->Shown().empty());
    EXPECT_TRUE(Shown(a.Chats().Find(u"Ab7-T1")));
  }
}

INSTANTIATE_TEST_SUITE_P(Ids, OwnId,
                         ::testing::Values(OwnIdCase{"same", u"Ab7", true},
                                           OwnIdCase{"other_case", u"aB7", true},
                                           OwnIdCase{"other_id", u"Ab70", false}),
                         [](const ::testing::TestParamInfo<OwnIdCase>& info) {
                           return std::string(info.param.name);
                         });

struct AnswerCase {
  const char* name;
  std::string answer;
  std::vector<std::u16string> keys;  // the chat windows it opens
};

void PrintTo(const AnswerCase& c, std::ostream* out) { *out << c.name; }

class MessagesAnswer : public Conversation, public ::testing::WithParamInterface<AnswerCase> {};

// Every request, the poll included, gets the same answer; after a few polls the windows are
// those of the answer's message elements, and nothing else.
TEST_P(MessagesAnswer, OpensAWindowPerMessageElementOnly) {
  ScriptedHttpServer& server = KeptServer();
  server.SetDefaultReply(ScriptedReply::Status(200, GetParam().answer));
  UseService(server.BaseUrl(), server.BaseUrl());
  Client a;
  a.member = Member{"tok", u"5", u"13800138001"};
  a.window = &TestScope::Keep<CKorvanaDlg>();
  ui::Application::SetMainWindow(a.window);
  a.window->CreateModeless(nullptr);
  StartPolling(a);

  auto polls = [&] {
    std::vector<RecordedRequest> requests = server.Requests();
    return std::count_if(requests.begin(), requests.end(), [](const RecordedRequest& request) {
      return request.target == "/get-message?token=tok";
    });
  };
  ASSERT_TRUE(WaitFor([&] { return polls() >= 3; }));
  QApplication::processEvents();

  EXPECT_EQ(a.Chats().Size(), GetParam().keys.size());
  for (const std::u16string& key : GetParam().keys) EXPECT_TRUE(Shown(a.Chats().Find(key)));
  EXPECT_EQ(a.Chats().Find(u"-"), nullptr);
}

INSTANTIATE_TEST_SUITE_P(
    Answers, MessagesAnswer,
    ::testing::Values(
        AnswerCase{"text_between_messages",
                   "<Messages>\n  <Message><Content>a</Content><View_SenderId>7</View_SenderId>"
                   "<View_SenderUsername>x</View_SenderUsername><View_TaskId>9</View_TaskId>"
                   "<View_CreateTime>t</View_CreateTime></Message>\n  <Message>"
                   "<Content>b</Content><View_SenderId>7</View_SenderId>"
                   "<View_TaskId>10</View_TaskId></Message>\n</Messages>",
                   {u"7-9", u"7-10"}},
        AnswerCase{"not_xml", "messages: none", {}}, AnswerCase{"empty_list", "<Messages/>", {}}),
    [](const ::testing::TestParamInfo<AnswerCase>& info) { return std::string(info.param.name); });

// A member closes the client and starts it again: "联系对方" shows the earlier conversation above
// a thin line.
TEST_F(Conversation, TheConversationIsThereAgainAfterARestart) {
  UseDemoService();
  TempFolder data("restart");
  struct DataFolderOfTheTest {
    explicit DataFolderOfTheTest(const std::filesystem::path& folder) {
      Session::Instance().SetDataFolder(folder.u16string());
    }
    ~DataFolderOfTheTest() { Session::Instance().SetDataFolder(saved); }
    std::u16string saved = Session::Instance().DataFolder();
  } inThisTest(data.Path());
  const Member b = LogIn(apiBase_, kMemberB);
  const std::u16string task = TasksOf(apiBase_, kMemberB)[1].id;

  // One run of the client: its main window, the hall's contact button, and a chat window.
  auto runClient = [&](auto&& inChat) {
    auto window = std::make_unique<CKorvanaDlg>();
    const Client a{window.get(), LogIn(apiBase_, kMemberA)};
    window->CreateModeless(nullptr);
    window->Show();
    ASSERT_TRUE(WaitFor([&] { return window->Room().Grid(CDlgRoomIds::kGrid).RowCount() > 0; }));
    Contact(a, task);
    CDlgChatBox* chat = a.ChatWith(b, task);
    ASSERT_TRUE(Shown(chat));
    inChat(*chat);
    // What the window stored is on disk before the client ends.
    auto written = std::make_shared<std::atomic<bool>>(false);
    ChatHistory::ForMember(data.Path(), a.member.id, apiBase_)->AfterQueued([written] {
      *written = true;
    });
    ASSERT_TRUE(WaitFor([&] { return written->load(); }));
  };

  std::u16string sent;
  runClient([&](CDlgChatBox& chat) {
    ASSERT_TRUE(SendAndWait(chat, QStringLiteral("还在吗？\n& 100%")));
    sent = chat.Grid(kMessageGrid).ItemText(0, 0);
  });
  ASSERT_NE(sent.find(u"& 100%"), std::u16string::npos);
  runClient([&](CDlgChatBox& chat) {
    ui::ReportGrid& grid = chat.Grid(kMessageGrid);
    ASSERT_TRUE(WaitFor([&] { return grid.RowCount() == 2; }));
    EXPECT_EQ(grid.ItemText(0, 0), sent);
    EXPECT_EQ(grid.Item(0, 0)->align, ui::GridAlign::Right);
    EXPECT_EQ(grid.ItemText(1, 0), ConversationHistory::kSeparator);
  });
}

}  // namespace
}  // namespace korvana::test
