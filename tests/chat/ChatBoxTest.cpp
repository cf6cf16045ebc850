// One chat window against the real service, or the scripted server where a fault is needed.

#include <QApplication>
#include <QHeaderView>
#include <QImage>
#include <QPlainTextEdit>
#include <QTableView>
#include <QTest>
#include <QTextDocument>
#include <QTimer>
#include <algorithm>
#include <optional>

#include "chat/CDlgChatBox.h"
#include "net/TextHelpers.h"
#include "platform/ui/Worker.h"
#include "platform/ui/grid/ReportGrid.h"
#include "res/CDlgChatBoxTemplate.h"
#include "tests/chat/ChatTestSupport.h"

namespace korvana::test {
namespace {

using namespace CDlgChatBoxIds;

// The tests compare these texts in full with what the box responder recorded, so a change of
// wording in the window has to be made here too.
constexpr std::u16string_view kSendFailed = u"发送失败，请重新发送。";
constexpr std::u16string_view kAdded = u"已经添加到任务管理，请在\"我的任务\"中查看。";
constexpr std::u16string_view kAddFailed = u"添加到任务管理出现错误，请重新添加";

// The cast is not checked at run time, so it holds only while kMessageGrid is backed by a
// QTableView.
QTableView* GridView(CDlgChatBox& window) {
  return static_cast<QTableView*>(window.ControlWidget(kMessageGrid));
}

// Member A writes to member B about one of B's tasks.
class ChatBoxService : public ShellTest {
 protected:
  // The service has to be in the settings and both members logged in before ActAs makes A the
  // sender; the messages B later takes carry A's id.
  void SetUp() override {
    ShellTest::SetUp();
    boxes_.emplace();
    InProcessService& service = KeptService(DemoService());
    apiBase_ = service.ApiUrl();
    UseService(apiBase_, service.UpdateUrl());
    a_ = LogIn(apiBase_, kMemberA);
    b_ = LogIn(apiBase_, kMemberB);
    tasksOfB_ = TasksOf(apiBase_, kMemberB);
    // The tests index tasks 0 and 1 without checking. A fatal failure here keeps the test body
    // from running on a shorter list.
    ASSERT_EQ(tasksOfB_.size(), 2u);
    ActAs(a_);
  }

  // Returns once the details have arrived, so a test starts with the detail worker's requests
  // behind it. The check is an EXPECT because ASSERT macros need a function that returns void.
  CDlgChatBox& OpenWithB(const TaskRecord& task) {
    CDlgChatBox& window = OpenChatWindow(b_.id, b_.account, task.id);
    EXPECT_TRUE(WaitForDetails(window));
    return window;
  }

  std::string apiBase_;
  Member a_;
  Member b_;
  std::vector<TaskRecord> tasksOfB_;
  // The destructor puts the quiet responder back, so no responder is left that points at a
  // destroyed recorder.
  std::optional<MessageBoxes> boxes_;  // after the shell's set-up, which answers quietly
};

TEST_F(ChatBoxService, NewWindowShowsItsKeyAnEmptyConversationAndTheDetails) {
  // The newest task of B has a requirement of several lines, separated by bare "\n".
  const TaskRecord& task = tasksOfB_[0];
  // Both checks guard the comparison below: without a "\n" it would prove nothing about line ends,
  // and with a "\r" already present the replacement could yield "\r\r\n".
  ASSERT_NE(task.note.find(u'\n'), std::u16string::npos);
  ASSERT_EQ(task.note.find(u'\r'), std::u16string::npos);
  CDlgChatBox& window = OpenWithB(task);

  EXPECT_EQ(window.Title(), u"正在和用户 13912345678 对任务 " + task.id + u" 沟通中 - 聊天窗口");
  EXPECT_EQ(window.Widget()->parentWidget(), nullptr);  // its own taskbar entry
  ui::ReportGrid& grid = window.Grid(kMessageGrid);
  EXPECT_EQ(grid.RowCount(), 0);
  EXPECT_EQ(grid.NoItemsText(), u"没有聊天记录");
  EXPECT_FALSE(GridView(window)->horizontalHeader()->isVisible());
  EXPECT_EQ(GridView(window)->gridStyle(), Qt::DashLine);

  EXPECT_EQ(window.Text(kQqLabel), u"20002002");
  EXPECT_EQ(window.Text(kAccountLabel), u"13912345678");
  EXPECT_EQ(window.Text(kShopLabel), u"https://shop20002002.taobao.com");
  // The group label is masked whatever the service says; DetailFaults expects the same stars when
  // there is no user record.
  EXPECT_EQ(window.Text(kQqGroupLabel), u"***");
  // The field is expected to hold Windows line ends: a note "a\nb" reads back as "a\r\nb".
  std::u16string crLf = task.note;
  ReplaceText(crLf, u"\n", u"\r\n");
  EXPECT_EQ(window.Text(kRequirementField), crLf);
  auto* requirement = static_cast<QPlainTextEdit*>(window.ControlWidget(kRequirementField));
  // QPlainTextEdit keeps one block per line, so a note with two "\n" must give three blocks. A
  // line end counted twice or lost would show here.
  EXPECT_EQ(requirement->document()->blockCount(),
            1 + std::count(task.note.begin(), task.note.end(), u'\n'));
}

TEST_F(ChatBoxService, EnterSendsWhatWasTypedAndEmptiesTheInput) {
  CDlgChatBox& window = OpenWithB(tasksOfB_[1]);
  ui::ReportGrid& grid = window.Grid(kMessageGrid);

  // An empty input sends nothing.
  QTest::keyClick(window.ControlWidget(kInputBox), Qt::Key_Return);
  // One round of events is enough, because a send adds its row before the service answers, as
  // EnterWhileASendRunsDoesNothing shows.
  QApplication::processEvents();
  EXPECT_EQ(grid.RowCount(), 0);

  ASSERT_TRUE(SendAndWait(window, QStringLiteral("你好，还在吗")));
  ASSERT_TRUE(SendAndWait(window, QStringLiteral("   ")));  // spaces are a message too

  ASSERT_EQ(grid.RowCount(), 2);
  // A row is the time, a line break and the message. "2024-05-01 10:00:00" has 19 characters, so
  // substr(0, 19) is the time and substr(19) starts with the "\n".
  std::u16string first = grid.ItemText(0, 0);
  EXPECT_TRUE(LooksLikeTimestamp(first.substr(0, 19))) << WideToUtf8(first);
  EXPECT_EQ(first.substr(19), u"\n你好，还在吗");
  EXPECT_EQ(grid.ItemText(1, 0).substr(19), u"\n   ");
  EXPECT_EQ(grid.Item(0, 0)->align, ui::GridAlign::Right);
  EXPECT_EQ(window.Text(kInputBox), u"");
  EXPECT_EQ(window.FocusedControl(), kInputBox);
  EXPECT_TRUE(boxes_->Shown().empty());

  // Reads the messages back as B, which shows that they reached the service in the order sent and
  // not just the sender's own grid.
  std::vector<ChatMessageRecord> taken = TakeMessages(apiBase_, b_);
  ASSERT_EQ(taken.size(), 2u);
  EXPECT_EQ(taken[0].content, u"你好，还在吗");
  EXPECT_EQ(taken[0].senderId, a_.id);
  EXPECT_EQ(taken[0].taskId, tasksOfB_[1].id);
  EXPECT_EQ(taken[1].content, u"   ");
}

TEST_F(ChatBoxService, FormCharactersArriveUnchanged) {
  CDlgChatBox& window = OpenWithB(tasksOfB_[1]);
  // The text holds sequences that already look escaped. Sent raw, "%25" would be decoded to "%",
  // "1+1" would become "1 1", and the "&" would end the content after "a".
  const QString text = QStringLiteral("a&b=c?d#e%f 100%25 %%26 1+1");
  ASSERT_TRUE(SendAndWait(window, text));
  std::vector<ChatMessageRecord> taken = TakeMessages(apiBase_, b_);
  ASSERT_EQ(taken.size(), 1u);
  EXPECT_EQ(taken[0].content, text.toStdU16String());
  EXPECT_TRUE(boxes_->Shown().empty());
}

TEST_F(ChatBoxService, AddingTheTaskWorksOnceAndTheItemIsManaged) {
  const TaskRecord& task = tasksOfB_[1];
  CDlgChatBox& window = OpenWithB(task);
  // Asks the service afresh on each call, so the counts 0, 1 and 1 below come from stored items
  // and not from the state of the button.
  auto managed = [&] {
    std::vector<TaskItemRecord> items = TodaysItems(apiBase_, a_);
    return std::count_if(items.begin(), items.end(),
                         [&](const TaskItemRecord& item) { return item.taskId == task.id; });
  };
  ASSERT_EQ(managed(), 0);

  window.Click(kAddButton);
  ASSERT_TRUE(WaitFor([&] { return !boxes_->Shown().empty(); }));

  EXPECT_EQ(boxes_->Texts(), std::vector<std::u16string>{std::u16string(kAdded)});
  EXPECT_FALSE(window.IsEnabled(kAddButton));
  EXPECT_EQ(managed(), 1);
  window.Click(kAddButton);    // a disabled button takes no click
  window.Command(kAddButton);  // nor does the command behind it, once the task was added
  QTest::qWait(300);           // a second add would need a worker and an answer
  EXPECT_EQ(boxes_->Shown().size(), 1u);
  EXPECT_EQ(managed(), 1);
}

TEST_F(ChatBoxService, ReceivedMessagesAreLeftAlignedAndTheLastIsScrolledIntoView) {
  CDlgChatBox& window = OpenWithB(tasksOfB_[0]);
  ui::ReportGrid& grid = window.Grid(kMessageGrid);
  for (int n = 0; n < 30; ++n) {
    window.AppendReceived(u"2024-05-01 10:00:00", u"第 " + Utf8ToWide(std::to_string(n)) + u" 条");
  }
  // Lets pending layout and scrolling run before positions are read from the view.
  QApplication::processEvents();
  ASSERT_EQ(grid.RowCount(), 30);
  EXPECT_EQ(grid.ItemText(29, 0), u"2024-05-01 10:00:00\n第 29 条");
  EXPECT_EQ(grid.Item(29, 0)->align, ui::GridAlign::Left);
  QTableView* view = GridView(window);
  // The whole rectangle of the last row must lie inside the viewport; a row that is cut off at the
  // edge fails.
  QRect last = view->visualRect(view->model()->index(29, 0));
  EXPECT_TRUE(view->viewport()->rect().contains(last));
  // Rows are as high as their two lines.
  EXPECT_GE(grid.RowHeight(29), 2 * view->fontMetrics().height());
}

TEST_F(ChatBoxService, EscOnlyHidesAndTheConversationStays) {
  CDlgChatBox& window = OpenWithB(tasksOfB_[0]);
  ASSERT_TRUE(SendAndWait(window, QStringLiteral("留着")));
  QTest::keyClick(window.Widget(), Qt::Key_Escape);
  EXPECT_FALSE(window.IsVisible());
  EXPECT_TRUE(window.Exists());
  window.ShowRestored();
  // The one row sent before Esc is still there after the window is shown again, so it was hidden
  // and not rebuilt.
  EXPECT_EQ(RowTexts(window).size(), 1u);
}

TEST_F(ChatBoxService, SeparatorLineIsTwoPixelsAtX525) {
  CDlgChatBox& window = OpenWithB(tasksOfB_[0]);
  QImage image = window.Widget()->grab().toImage();
  // Samples one row of pixels at half height. Checking 524 and 527 as well as the line itself
  // fixes both place and width: a shift by one pixel or a third pixel fails. The positions are
  // image pixels, so the test relies on a device pixel ratio of 1; at 2 the line would start at
  // 1050.
  const int y = image.height() / 2;
  EXPECT_EQ(QColor(image.pixel(525, y)), QColor(207, 207, 207));
  EXPECT_EQ(QColor(image.pixel(526, y)), QColor(207, 207, 207));
  EXPECT_NE(QColor(image.pixel(524, y)), QColor(207, 207, 207));
  EXPECT_NE(QColor(image.pixel(527, y)), QColor(207, 207, 207));
}

// The scripted server answers the detail worker first, then the sends and adds.
class ChatBoxFaults : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    boxes_.emplace();
  }

  // The replies must be set on the server before this call, since opening the window sends /task
  // and then /user. Those two are requests 0 and 1, so the first send or add of a test is request
  // 2. SetLogin fills the session directly and uses up no reply.
  CDlgChatBox& OpenOn(ScriptedHttpServer& server) {
    UseService(server.BaseUrl(), server.BaseUrl());
    Session::Instance().SetLogin("tok", u"5", u"13800138001");
    CDlgChatBox& window = OpenChatWindow(u"7", u"13912345678", u"9");
    EXPECT_TRUE(WaitForDetails(window));
    return window;
  }
  std::optional<MessageBoxes> boxes_;  // after the shell's set-up, which answers quietly
};

// One pair of answers to the detail worker, with the text the requirement field must show
// afterwards.
struct DetailsCase {
  const char* name;
  ScriptedReply task;
  ScriptedReply user;
  std::u16string requirement;
};

// GoogleTest finds this by argument-dependent lookup; without it a failure would print the struct
// as raw bytes.
void PrintTo(const DetailsCase& c, std::ostream* out) { *out << c.name; }

class DetailFaults : public ChatBoxFaults, public ::testing::WithParamInterface<DetailsCase> {};

// The placeholders go; no box is shown.
TEST_P(DetailFaults, LeaveTheirFieldsEmpty) {
  ScriptedHttpServer& server = KeptServer();
  // Replies are handed out in the order queued, and the worker asks for the task before the user.
  // Swapping these two lines would give each request the other's answer.
  server.Enqueue(GetParam().task);
  server.Enqueue(GetParam().user);
  CDlgChatBox& window = OpenOn(server);
  EXPECT_EQ(window.Text(kRequirementField), GetParam().requirement);
  EXPECT_EQ(window.Text(kQqLabel), u"");
  EXPECT_EQ(window.Text(kAccountLabel), u"");
  EXPECT_EQ(window.Text(kShopLabel), u"");
  EXPECT_EQ(window.Text(kQqGroupLabel), u"***");
  EXPECT_TRUE(boxes_->Shown().empty());
  std::vector<RecordedRequest> requests = server.Requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].target, "/task?id=9");
  EXPECT_EQ(requests[1].target, "/user?id=7");
}

// In the first case the 404 carries a readable QQAccount, yet the label must stay empty: the
// status decides, not the body. Its note mixes line ends, and "a\nb\r\nc" must become
// "a\r\nb\r\nc" without doubling the "\r" that is there. The lambda's result becomes part of the
// test name, so names must be unique and use only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Answers, DetailFaults,
    ::testing::Values(
        DetailsCase{
            "user_not_found", ScriptedReply::Status(200, "<Task><Note>a\nb\r\nc</Note></Task>"),
            ScriptedReply::Status(404, "<User><QQAccount>1</QQAccount></User>"), u"a\r\nb\r\nc"},
        DetailsCase{"not_xml", ScriptedReply::Status(200, "Note: nothing"),
                    ScriptedReply::Status(200, "\x01\x02<<"), u""},
        DetailsCase{"no_answer", ScriptedReply::Close(), ScriptedReply::Close(), u""}),
    [](const ::testing::TestParamInfo<DetailsCase>& info) { return std::string(info.param.name); });

class SendFaults : public ChatBoxFaults, public ::testing::WithParamInterface<ScriptedReply> {};

// The message stays, marked as not sent; the member may send again.
TEST_P(SendFaults, MarkTheMessageAndGiveTheButtonBack) {
  ScriptedHttpServer& server = KeptServer();
  // The 404 is for the two detail requests, which fail without a box. The reply under test is set
  // only after OpenOn has waited for them, so it meets the send alone.
  server.SetDefaultReply(ScriptedReply::Status(404));
  CDlgChatBox& window = OpenOn(server);
  server.SetDefaultReply(GetParam());

  // True here means that the send has ended, not that it succeeded.
  ASSERT_TRUE(SendAndWait(window, QStringLiteral("100% a&b=c?d#e")));

  EXPECT_EQ(boxes_->Texts(), std::vector<std::u16string>{std::u16string(kSendFailed)});
  ui::ReportGrid& grid = window.Grid(kMessageGrid);
  ASSERT_EQ(grid.RowCount(), 1);
  std::u16string text = grid.ItemText(0, 0);
  EXPECT_EQ(text.substr(19), u"\n100% a&b=c?d#e" + std::u16string(CDlgChatBox::kNotSentMark));
  EXPECT_EQ(grid.Item(0, 0)->textColor, CDlgChatBox::kNotSentColor);
  EXPECT_EQ(grid.Item(0, 0)->align, ui::GridAlign::Right);
  EXPECT_TRUE(window.IsEnabled(kSendButton));

  // Each form character escaped exactly once; the token in the query, the ids unescaped.
  std::vector<RecordedRequest> requests = server.Requests();
  // Two detail requests and one POST: a failed send is not repeated by itself.
  ASSERT_EQ(requests.size(), 3u);
  EXPECT_EQ(requests[2].method, "POST");
  EXPECT_EQ(requests[2].target, "/chat?token=tok");
  // "100%" becomes "100%25", "&" "%26", "=" "%3d", "?" "%3f" and "#" "%23", while the space stays
  // a space. The comparison is exact, so the lower-case hex digits and the order of the fields
  // count too.
  EXPECT_EQ(requests[2].body, "Content=100%25 a%26b%3dc%3fd%23e&Receiver=7&RelateTask=9");
}

INSTANTIATE_TEST_SUITE_P(Replies, SendFaults,
                         ::testing::Values(ScriptedReply::Status(500), ScriptedReply::Close(),
                                           ScriptedReply::Status(403)));

TEST_F(ChatBoxFaults, EnterWhileASendRunsDoesNothing) {
  ScriptedHttpServer& server = KeptServer();
  server.SetDefaultReply(ScriptedReply::Status(404));
  CDlgChatBox& window = OpenOn(server);
  server.SetDefaultReply(ScriptedReply::NeverAnswer());
  TypeAndPressEnter(window, QStringLiteral("一"));
  // The third request is the send itself. Once the server has it, the second Enter is certain to
  // fall into a running send.
  ASSERT_TRUE(WaitFor([&] { return server.Requests().size() >= 3; }));

  TypeAndPressEnter(window, QStringLiteral("二"));
  QApplication::processEvents();
  EXPECT_EQ(window.Grid(kMessageGrid).RowCount(), 1);
  // The refused text stays in the input, so the member does not lose it.
  EXPECT_EQ(window.Text(kInputBox), u"二");
  EXPECT_FALSE(window.IsEnabled(kSendButton));

  // The silent send ends when the connection goes; then Enter sends again.
  server.Stop();
  ASSERT_TRUE(WaitForSendToEnd(window));
  // A single box, for the first message; the second was never sent.
  EXPECT_EQ(boxes_->Texts(), std::vector<std::u16string>{std::u16string(kSendFailed)});
}

// The window goes while its detail worker and a send wait on a silent service: when the
// requests then fail, the workers end without reaching it, and no box speaks of it.
TEST_F(ChatBoxFaults, AWindowDestroyedWhileItsRequestsRunIsLeftAlone) {
  ScriptedHttpServer& server = KeptServer();
  server.SetDefaultReply(ScriptedReply::NeverAnswer());
  UseService(server.BaseUrl(), server.BaseUrl());
  Session::Instance().SetLogin("tok", u"5", u"13800138001");
  // Built and owned here instead of through OpenChatWindow, so that the test can destroy it at a
  // chosen moment.
  auto window = std::make_unique<CDlgChatBox>();
  window->SetOtherUser(u"7", u"13912345678");
  window->SetTaskId(u"9");
  window->CreateModeless(nullptr);
  window->Show();
  // The worker asks for the user only after the task was answered, so with a silent server just
  // one detail request arrives. The next one is the send.
  ASSERT_TRUE(WaitFor([&] { return server.Requests().size() == 1; }));
  TypeAndPressEnter(*window, QStringLiteral("在吗"));
  ASSERT_TRUE(WaitFor([&] { return server.Requests().size() == 2; }));
  // The count is not tied to a window, so this also requires that no worker of an earlier test is
  // still running.
  ASSERT_EQ(ui::RunningWorkers(), 2);

  // The window must go before the server stops. The other way round, the failures could reach a
  // living window and the test would prove nothing.
  window.reset();
  server.Stop();
  ASSERT_TRUE(WaitFor([] { return ui::RunningWorkers() == 0; }));
  EXPECT_TRUE(boxes_->Shown().empty());
}

TEST_F(ChatBoxFaults, FailedAddGivesTheButtonBack) {
  ScriptedHttpServer& server = KeptServer();
  // Serves the detail requests as well as the add; their failure shows no box, so the one recorded
  // below belongs to the add.
  server.SetDefaultReply(ScriptedReply::Status(500));
  CDlgChatBox& window = OpenOn(server);
  window.Click(kAddButton);
  ASSERT_TRUE(WaitFor([&] { return !boxes_->Shown().empty(); }));
  EXPECT_EQ(boxes_->Texts(), std::vector<std::u16string>{std::u16string(kAddFailed)});
  EXPECT_TRUE(window.IsEnabled(kAddButton));
  std::vector<RecordedRequest> requests = server.Requests();
  ASSERT_EQ(requests.size(), 3u);
  EXPECT_EQ(requests[2].method, "POST");
  EXPECT_EQ(requests[2].target, "/task-item?token=tok&pid=9");
  // The add carries its token and task id in the query and posts an empty body.
  EXPECT_EQ(requests[2].body, "");
}

// The add runs on a worker: while the service stays silent the window keeps handling events,
// and neither a click nor the command behind it starts a second add.
TEST_F(ChatBoxFaults, TheWindowStaysResponsiveWhileAnAddWaits) {
  ScriptedHttpServer& server = KeptServer();
  server.SetDefaultReply(ScriptedReply::Status(404));
  CDlgChatBox& window = OpenOn(server);
  server.SetDefaultReply(ScriptedReply::NeverAnswer());
  bool ticked = false;
  // Armed after OpenOn, whose waiting handles events and would have fired the timer before the add
  // began.
  QTimer::singleShot(0, [&] { ticked = true; });

  window.Click(kAddButton);
  // The timer can fire only while the request is outstanding if the UI thread is free.
  ASSERT_TRUE(WaitFor([&] { return ticked && server.Requests().size() >= 3; }));
  EXPECT_FALSE(window.IsEnabled(kAddButton));
  EXPECT_TRUE(boxes_->Shown().empty());

  window.Click(kAddButton);
  window.Command(kAddButton);
  // Here the wait is meant to run out: it handles events for 500 ms, time enough for a second add
  // to show up as a fourth request.
  EXPECT_FALSE(QTest::qWaitFor([&] { return server.Requests().size() > 3; }, 500));
  // Other controls answer meanwhile: a message goes out.
  TypeAndPressEnter(window, QStringLiteral("还在吗"));
  ASSERT_TRUE(WaitFor([&] { return server.Requests().size() == 4; }));
  EXPECT_EQ(server.Requests()[3].target, "/chat?token=tok");

  // Both requests end when the connections go; the add's failure gives the button back.
  server.Stop();
  ASSERT_TRUE(WaitFor([&] { return window.IsEnabled(kAddButton); }));
  ASSERT_TRUE(WaitForSendToEnd(window));
  std::vector<std::u16string> texts = boxes_->Texts();
  // Two workers fail at about the same time and their boxes may come in either order, so the texts
  // are counted instead of compared as a list.
  EXPECT_EQ(std::count(texts.begin(), texts.end(), kAddFailed), 1);
  EXPECT_EQ(std::count(texts.begin(), texts.end(), kSendFailed), 1);
  EXPECT_EQ(texts.size(), 2u);
  // Still the two detail requests, one add and one message, so neither failure led to another
  // attempt.
  EXPECT_EQ(server.Requests().size(), 4u);
}

}  // namespace
}  // namespace korvana::test
