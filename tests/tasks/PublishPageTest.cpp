// The publish page: against the real korvana-service for what a publication does, against the
// scripted server for the exact bytes and what a good service never answers.

#include <QApplication>
#include <QTest>
#include <filesystem>
#include <memory>

#include "net/AnswerReaders.h"
#include "net/ServiceApi.h"
#include "net/TextHelpers.h"
#include "res/CDlgRoomTemplate.h"
#include "res/CDlgTaskEditTemplate.h"
#include "session/Session.h"
#include "tests/fixtures/ScriptedHttpServer.h"
#include "tests/fixtures/ServiceProcess.h"
#include "tests/fixtures/TempFolders.h"
#include "tests/tasks/DemoLogin.h"
#include "tests/tasks/PublishFixture.h"

namespace korvana::test {
namespace {

using namespace CDlgTaskEditIds;

// As it appears among the events: the responder in PageFixture puts "box:" before the text.
constexpr char kSaved[] = "box:任务保存成功，现在将带你进入接单大厅。";

// One service process serves the whole suite, so tasks published by one test are still there in
// the next. The tests therefore look at the newest task and never at a total.
class PublishServiceTest : public PublishFixture {
 protected:
  static void SetUpTestSuite() {
    service_ = StartServiceProcess({"--demo", "--cheap-password-hashes"}, problem_);
  }
  static void TearDownTestSuite() { service_.reset(); }

  void SetUp() override {
    // A failed start shows up here as a failure of the test, before service_ is used.
    ASSERT_TRUE(problem_.empty()) << problem_;
    PublishFixture::SetUp();
    OpenPage(service_->ApiBase());
  }

  // The newest task as the service lists it.
  static TaskRecord NewestTask() {
    std::string answer;
    EXPECT_EQ(Perform(api::ListTasks(service_->ApiBase(), u""), answer), 200);
    std::optional<std::vector<TaskRecord>> tasks = ReadTaskList(answer);
    // The first entry is taken as the newest. An unreadable or empty list gives an empty record,
    // whose fields then fail the comparisons with what was published.
    return tasks && !tasks->empty() ? tasks->front() : TaskRecord{};
  }

  static std::unique_ptr<ServiceProcess> service_;
  static std::string problem_;
};

std::unique_ptr<ServiceProcess> PublishServiceTest::service_;
std::string PublishServiceTest::problem_;

TEST_F(PublishServiceTest, WithoutLoginOnlyTheLoginGateAnswers) {
  EXPECT_EQ(page_.Text(kPublisherField), u"你还未登录.");
  // The service already has tasks, so an unchanged newest id is what shows that nothing was added.
  const std::u16string newestBefore = NewestTask().id;
  Fill(u"50", u"note");
  ASSERT_TRUE(Publish());
  EXPECT_EQ(main_.Events(), (std::vector<std::string>{"login"}));
  EXPECT_TRUE(page_.IsEnabled(ui::kOk));
  EXPECT_EQ(NewestTask().id, newestBefore);
}

TEST_F(PublishServiceTest, PublishesWhatWasTypedAndTheHallShowsItFirst) {
  ASSERT_TRUE(LogInAsDemoMember(service_->ApiBase(), u"13912345678"));
  const struct {
    std::u16string price, note;
  } cases[] = {
      {u"99,188,208", u"a=b&c, 100% sure? #1 + more"},
      {u"50", u"第一行\n第二行\n"},
      {u" ", u"  "},  // blanks count as filled
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(WideToUtf8(c.note));
    // WaitUntilDone compares the numbers of "hall", "show" and "hide" events, and the exact list
    // is checked below, so each round starts from none.
    main_.Clear();
    // The hall button hid the page at the end of the round before.
    page_.Show();
    Fill(c.price, c.note);
    const std::u16string typedNote = Note();  // with the edit's own line ends
    ASSERT_TRUE(Publish());
    // The hall's top row is read below, so its reload must have ended.
    ASSERT_TRUE(WaitFor([&] { return main_.Count("hide") == 1; }));
    EXPECT_EQ(main_.Events(), (std::vector<std::string>{kSaved, "hall", "show", "hide"}));

    TaskRecord stored = NewestTask();
    EXPECT_EQ(stored.price, c.price);
    EXPECT_EQ(stored.note, typedNote);
    EXPECT_EQ(stored.ownerUsername, u"13912345678");
    // The hall is shown, reloaded, with the new task on top.
    EXPECT_TRUE(room_.IsVisible());
    EXPECT_FALSE(page_.IsVisible());
    EXPECT_EQ(room_.Grid(CDlgRoomIds::kGrid).ItemText(0, kHallTaskId), stored.id);
    EXPECT_EQ(room_.Grid(CDlgRoomIds::kGrid).ItemText(0, kHallNote), typedNote);
    // The page keeps what was sent.
    EXPECT_EQ(Price(), c.price);
    EXPECT_EQ(Note(), typedNote);
  }
}

TEST_F(PublishServiceTest, PressingAgainPublishesASecondIdenticalTask) {
  ASSERT_TRUE(LogInAsDemoMember(service_->ApiBase(), u"13800138001"));
  Fill(u"77", u"twice");
  ASSERT_TRUE(Publish());
  const std::u16string first = NewestTask().id;
  ASSERT_TRUE(WaitFor([&] { return main_.Count("hide") == 1; }));
  // Nothing is filled in again: the fields keep their text after a success, so this press sends
  // the same price and note.
  ASSERT_TRUE(Publish());
  TaskRecord second = NewestTask();
  EXPECT_NE(second.id, first);
  EXPECT_EQ(second.price, u"77");
  EXPECT_EQ(second.note, u"twice");
}

// The scripted server hands out the queued replies, so a test queues its reply before it
// publishes. Its request list begins with the hall's own first load, which Publications leaves
// out.
class PublishFaultTest : public PublishFixture {
 protected:
  void SetUp() override {
    PublishFixture::SetUp();
    // Queued before OpenPage, because the hall sends its first request while the page is being
    // opened.
    server_.Enqueue(ScriptedReply::Status(200, "<Tasks/>"));  // the hall's first load
    OpenPage(server_.BaseUrl());
    // Set directly and not through a login request, so the server sees only the hall's load and
    // what the page sends.
    Session::Instance().SetLogin("tok", u"2", u"13912345678");
  }

  // Requests after the hall's first load.
  std::vector<RecordedRequest> Publications() const {
    std::vector<RecordedRequest> requests = server_.Requests();
    // There is a first request to remove, since OpenPage returned only after the hall's load had
    // ended.
    requests.erase(requests.begin());
    return requests;
  }

  // Handles events meanwhile: the worker reads the fields through the user-interface thread.
  bool ServerGot(std::size_t count, int patienceMs = kPatienceMs) {
    // The count includes the hall's first load, so 2 stands for one publication.
    return QTest::qWaitFor([&] { return server_.Requests().size() >= count; }, patienceMs);
  }

  ScriptedHttpServer server_;
};

TEST_F(PublishFaultTest, FieldsAreSentFormEscapedAndOtherwiseAsTyped) {
  // A refusal keeps the list at one publication; after a success the hall would reload and add a
  // request of its own.
  server_.Enqueue(ScriptedReply::Status(403));
  Fill(u"99,188,208", u"a=b&c 100% #1 ?x+y 要求");
  ASSERT_TRUE(Publish());
  ASSERT_EQ(Publications().size(), 1u);
  const RecordedRequest request = Publications()[0];
  EXPECT_EQ(request.method, "POST");
  EXPECT_EQ(request.target, "/task?token=tok");
  // Of the characters typed, "=", "&", "%", "#" and "?" are escaped, with lower-case hex digits
  // ("=" becomes %3d). Comma, space, plus and the Chinese text go out as they are.
  EXPECT_EQ(request.body, "price=99,188,208&note=a%3db%26c 100%25 %231 %3fx+y 要求");
  EXPECT_EQ(request.Header("Content-Type"), "application/x-www-form-urlencoded");
}

TEST_F(PublishFaultTest, FailuresAreReportedAndTheFieldsKept) {
  const struct {
    const char* name;
    ScriptedReply reply;
    const char* box;
  } cases[] = {
      {"forbidden", ScriptedReply::Status(403), "box:你没有权限进行此操作。"},
      {"server error", ScriptedReply::Status(500), "box:未知错误。"},
      {"not found", ScriptedReply::Status(404), "box:未知错误。"},
      {"no answer", ScriptedReply::Close(), "box:未知错误。"},
  };
  // Filled once for all rounds, so each later round also sends what survived the failure before
  // it.
  Fill(u"10", u"note");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    main_.Clear();
    server_.Enqueue(c.reply);
    ASSERT_TRUE(Publish());
    // The box is the only event: without "hall" the member stays on the page.
    EXPECT_EQ(main_.Events(), (std::vector<std::string>{c.box}));
    EXPECT_EQ(boxes_.back().caption, u"Korvana");
    EXPECT_EQ(Price(), u"10");
    EXPECT_EQ(Note(), u"note");
    EXPECT_TRUE(page_.IsVisible());
  }
}

TEST_F(PublishFaultTest, EmptyPriceOrNoteSendsNothing) {
  const struct { std::u16string price, note; } cases[] = {{u"", u""}, {u"10", u""}, {u"", u"note"}};
  for (const auto& c : cases) {
    main_.Clear();
    Fill(c.price, c.note);
    ASSERT_TRUE(Publish());
    EXPECT_EQ(main_.Events(), (std::vector<std::string>{"box:请填写价格和描述。"}));
  }
  // Checked once after the loop, because the server's list keeps the requests of all three rounds.
  EXPECT_TRUE(Publications().empty());
  EXPECT_TRUE(page_.IsEnabled(ui::kOk));
}

TEST_F(PublishFaultTest, ButtonIsOffWhileAPublicationRuns) {
  bool offWhileReported = false;
  // The responder runs while the failure is being reported, which is the moment to look at the
  // button. It takes the place of the fixture's responder, so nothing is added to boxes_ or the
  // events here.
  ui::SetMessageBoxResponder([&](const ui::MessageBoxRequest&) {
    offWhileReported = !page_.IsEnabled(ui::kOk);
    return ui::kOk;
  });
  server_.Enqueue(ScriptedReply::Status(500));
  Fill(u"10", u"note");
  ASSERT_TRUE(Publish());
  EXPECT_TRUE(offWhileReported);
  EXPECT_TRUE(page_.IsEnabled(ui::kOk));
}

TEST_F(PublishFaultTest, ADoubleClickPublishesOnce) {
  // A default reply and not a single queued one, so that an unwanted second publication would be
  // answered as well.
  server_.SetDefaultReply(ScriptedReply::Status(403));
  Fill(u"10", u"note");
  QWidget* button = page_.ControlWidget(ui::kOk);
  const QPoint centre = button->rect().center();
  QTest::mousePress(button, Qt::LeftButton, {}, centre);
  QTest::mouseRelease(button, Qt::LeftButton, {}, centre);
  QTest::mouseDClick(button, Qt::LeftButton, {}, centre);
  QTest::mouseRelease(button, Qt::LeftButton, {}, centre);
  ASSERT_TRUE(WaitUntilDone());
  // A second worker would have started with the second click, before the first one was done.
  EXPECT_FALSE(ServerGot(3, 1000));
  // A third request would be a second publication after the hall's load, so the wait above has to
  // run its full second without one.
  EXPECT_EQ(Publications().size(), 1u);
  EXPECT_EQ(boxes_.size(), 1u);
}

TEST_F(PublishFaultTest, EnterInThePriceFieldPublishesAndInTheRequirementStartsALine) {
  server_.SetDefaultReply(ScriptedReply::Status(403));
  QWidget* note = page_.ControlWidget(kRequirementField);
  note->setFocus();
  QTest::keyClicks(note, "one");
  QTest::keyClick(note, Qt::Key_Return);
  QTest::keyClicks(note, "two");
  EXPECT_EQ(Note(), u"one\r\ntwo");
  // Gives anything the Enter key may have posted a chance to run before the list is found empty.
  QApplication::processEvents();
  EXPECT_TRUE(Publications().empty());

  QWidget* price = page_.ControlWidget(kPriceField);
  price->setFocus();
  QTest::keyClicks(price, "5");
  QTest::keyClick(price, Qt::Key_Return);
  // Before the worker starts, the button is enabled and the event counts match, which
  // WaitUntilDone would take for finished. Waiting for the request first rules that out.
  ASSERT_TRUE(ServerGot(2));
  ASSERT_TRUE(WaitUntilDone());
  ASSERT_EQ(Publications().size(), 1u);
  EXPECT_EQ(Publications()[0].body, "price=5&note=one\r\ntwo");
}

}  // namespace
}  // namespace korvana::test
