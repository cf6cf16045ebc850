/*
 * Gives the fault tests their scripted service and the steps they share. SetUp queues a sound
 * answer for the listed requests, points the settings at the server and records message boxes
 * instead of showing them. A test then opens the main window, arms one fault, acts, and calls Heal
 * before it checks recovery. Faults travel by two ways: a reply queued at the server, or, for a
 * refusal, settings that lead to a closed port. Tests judge the outcome from boxes_ and from the
 * requests the server recorded.
 */
#include "tests/faults/ServerFaultMatrix.h"

#include <QApplication>

#include "app/MessagePoller.h"
#include "app/OnlinePoller.h"
#include "platform/ui/Application.h"
#include "res/CDlgLoginTemplate.h"
#include "res/CDlgTaskListTemplate.h"
#include "session/AppSettings.h"
#include "session/Session.h"
#include "tests/fixtures/TempFolders.h"

namespace korvana::test {

Arrival ArrivalOf(ServerFault fault) {
  switch (fault) {
    case ServerFault::NotFound:
    case ServerFault::ServerError:
      return Arrival::ErrorStatus;
    case ServerFault::Empty200:
    case ServerFault::NotXml:
    case ServerFault::NoRootElement:
    // The readers refuse these whole: no record is read from them.
    case ServerFault::EntityExpansion:
    case ServerFault::TooManyRecords:
      return Arrival::UnreadableOk;
    case ServerFault::TextBetweenRecords:
      return Arrival::OkWithStrayText;
    case ServerFault::Refused:
    case ServerFault::Silence:
    case ServerFault::CutOffBody:
    case ServerFault::OverSizeCap:
      break;
  }
  return Arrival::Nothing;
}

// Empty200 gives UnreadableOk and so true; CutOffBody gives Nothing and so false, whatever status
// line was sent before the cut.
bool IsOk(ServerFault fault) {
  const Arrival arrival = ArrivalOf(fault);
  return arrival == Arrival::UnreadableOk || arrival == Arrival::OkWithStrayText;
}

namespace requests {
namespace {

// What the service says to a request whose answer the client does not read; not empty, so that
// a cut-off answer is one.
const std::string kDone = "<Result>ok</Result>";

// The parts are joined without escaping, so arguments must already be valid XML text. Id "31"
// yields the note "note 31", which the chat tests expect as the requirement.
std::string Task(const std::string& id, const std::string& owner, const std::string& userId) {
  return "<Task><Id>" + id + "</Id><View_CreateTime>2024-05-01 10:00:00</View_CreateTime><Note>" +
         "note " + id + "</Note><Price>99,188</Price><View_OwnerUsername>" + owner +
         "</View_OwnerUsername><View_UserId>" + userId + "</View_UserId><OwnerQQ>qq" + id +
         "</OwnerQQ></Task>";
}

// The task id is "3" put before the item's id: item "11" belongs to task "311".
std::string Item(const std::string& id, const std::string& owner, const std::string& price) {
  return "<TaskItem><Id>" + id + "</Id><Note>note " + id + "</Note><Status>0</Status><Price>" +
         price + "</Price><View_CreateTime>2024-05-20 10:00:00</View_CreateTime>" +
         "<View_TaskOwnerUsername>" + owner + "</View_TaskOwnerUsername><View_TaskId>3" + id +
         "</View_TaskId><View_TaskOwnerId>8</View_TaskOwnerId></TaskItem>";
}

}  // namespace

// Token and id equal kToken and kUserId, the values ActAsLoggedIn stores, so expected targets are
// the same after either kind of login.
const ServiceRequest kLogIn{{"GET", "/user?username="},
                            "<User><View_Token>tok-7</View_Token><Id>7</Id></User>"};
// This prefix also begins the GET targets for users; only the method keeps them apart.
const ServiceRequest kSignUp{{"POST", "/user"}, kDone};
const ServiceRequest kGetProfile{{"GET", "/user?token="},
                                 "<User><Username>13800138001</Username><QQAccount>10001001"
                                 "</QQAccount><ShopUrl>https://shop.example.org</ShopUrl></User>"};
const ServiceRequest kGetUser{{"GET", "/user?id="},
                              "<User><Username>13912345678</Username><QQAccount>20002002"
                              "</QQAccount><ShopUrl>https://other.example.org</ShopUrl></User>"};
const ServiceRequest kGetOnlineCount{{"GET", "/user/online"}, "<Count>5</Count>"};
const ServiceRequest kUpdateUser{{"GET", "/user/update?"}, kDone};
const ServiceRequest kListTasks{
    {"GET", "/tasks?"},
    "<Tasks>" + Task("31", "13912345678", "8") + Task("32", "18688886666", "9") + "</Tasks>"};
// The same record answers any id, so a chat window opened for task 32 also shows "note 31".
const ServiceRequest kGetTask{{"GET", "/task?id="}, Task("31", "13912345678", "8")};
const ServiceRequest kPublishTask{{"POST", "/task?token="}, kDone};
const ServiceRequest kAddTaskItem{{"POST", "/task-item?token="}, kDone};
const ServiceRequest kListTaskItems{
    {"GET", "/task-items?"},
    "<TaskItems>" + Item("11", "alice", "10") + Item("12", "bob", "20") + "</TaskItems>"};
const ServiceRequest kEditTaskItem{{"POST", "/task-item/update?"}, kDone};
const ServiceRequest kSetTaskItemStatus{{"GET", "/task-item/update?"}, kDone};
const ServiceRequest kSendChat{{"POST", "/chat?"}, kDone};
// The sound answer is an empty list, so a poll opens no chat window unless a test queues a
// message.
const ServiceRequest kGetMessages{{"GET", "/get-message?"}, "<Messages/>"};

}  // namespace requests

namespace {

// SetUp takes its default answers from this table: a request added above needs an entry here too.
const ServiceRequest* const kEveryRequest[] = {
    &requests::kLogIn,
    &requests::kSignUp,
    &requests::kGetProfile,
    &requests::kGetUser,
    &requests::kGetOnlineCount,
    &requests::kUpdateUser,
    &requests::kListTasks,
    &requests::kGetTask,
    &requests::kPublishTask,
    &requests::kAddTaskItem,
    &requests::kListTaskItems,
    &requests::kEditTaskItem,
    &requests::kSetTaskItemStatus,
    &requests::kSendChat,
    &requests::kGetMessages,
};

// A prefix is enough because tokens and ids follow it. "/task-item/update?" serves two requests,
// told apart by POST for an edit and GET for a status change.
bool Matches(const RecordedRequest& received, const ServiceRequest& request) {
  return received.method == request.route.method &&
         received.target.starts_with(request.route.targetPrefix);
}

}  // namespace

void ServerFaultMatrix::SetUp() {
  ShellTest::SetUp();
  dataFolder_ = MakeTempFolder("korvana-data");
  Session::Instance().SetDataFolder(dataFolder_.u16string());
  for (const ServiceRequest* request : kEveryRequest) {
    server_.SetDefaultReplyFor(request->route, ScriptedReply::Status(200, request->goodBody));
  }
  // Also the first setup of the settings, not only a repair.
  Heal();
  // The state behind the box is read while the box is being raised, since the load goes on once it
  // is answered. main_ is null until OpenMainWindow runs.
  ui::SetMessageBoxResponder([this](const ui::MessageBoxRequest& request) {
    const bool waitDialogUp = main_ != nullptr && main_->Loading().IsVisible();
    const bool tabsOff =
        main_ != nullptr && !main_->TaskList().IsEnabled(CDlgTaskListIds::kPeriodTabs);
    boxes_.push_back({request.text, request.caption, waitDialogUp, tabsOff});
    return ui::kOk;
  });
}

void ServerFaultMatrix::TearDown() {
  // A load still running would raise its box in the next test.
  if (main_ != nullptr) {
    // EXPECT, not ASSERT, so that a timeout still lets the periods below be restored.
    EXPECT_TRUE(WaitForEnd([this] { return !main_->Loading().IsVisible(); }));
  }
  // The periods are static and would outlast the fixture, leaving later tests with quick pollers.
  OnlinePoller::SetPeriodForTests(OnlinePoller::kPeriod);
  MessagePoller::SetPeriodForTests(MessagePoller::kPeriod);
  ShellTest::TearDown();
}

void ServerFaultMatrix::ArmFault(const ServiceRequest& request) {
  if (Fault() == ServerFault::Refused) {
    PointAtRefusedPort();
    return;
  }
  server_.EnqueueFor(request.route, ReplyFor(Fault(), request.goodBody));
}

// Starts from fresh settings, so any earlier redirection is gone. Replies already queued at the
// server stay: the GetMessages test heals right after arming and still meets its fault.
void ServerFaultMatrix::Heal() {
  AppSettings settings;
  settings.apiBaseUrl = server_.BaseUrl();
  settings.updateBaseUrl = server_.BaseUrl();
  settings.limits = FaultTestHttpLimits();
  SetHttpLimits(settings.limits);
  ReplaceSettings(settings);
}

// Changes only the API address of the current settings; the limits and the update address stay.
void ServerFaultMatrix::PointAtRefusedPort() {
  AppSettings settings = Settings();
  settings.apiBaseUrl = RefusedBaseUrl();
  ReplaceSettings(settings);
}

CKorvanaDlg& ServerFaultMatrix::OpenMainWindow(bool pollerRefused) {
  // Set before the window is created, so that a box raised during creation can already be recorded
  // with its state.
  main_ = &TestScope::Keep<CKorvanaDlg>();
  ui::Application::SetMainWindow(main_);
  if (pollerRefused) PointAtRefusedPort();
  // The hall's first load is only posted here and forms its address when it runs.
  main_->CreateModeless(nullptr);
  // Healed before the event loop runs again, so the posted first load reaches the real server
  // while the poller keeps the closed port.
  if (pollerRefused) Heal();
  // The outcome is awaited first: before the load has begun the wait dialog is hidden too, and the
  // second wait alone could end too early.
  EXPECT_TRUE(WaitForEnd(
      [this] { return main_->Room().FirstLoadOutcome() != CDlgRoom::FirstLoad::kRunning; }));
  EXPECT_TRUE(WaitForEnd([this] { return !main_->Loading().IsVisible(); }));
  return *main_;
}

// Starts no message polling; a test that needs it sends UM_START_MESSAGE_POLL itself.
void ServerFaultMatrix::ActAsLoggedIn() {
  Session::Instance().SetLogin(kToken, std::u16string(kUserId), std::u16string(kAccount));
}

bool ServerFaultMatrix::LogInThroughWindow(CKorvanaDlg& main) {
  using namespace CDlgLoginIds;
  CDlgLogin& login = main.Login();
  login.Show();
  login.SetText(kAccountEdit, kAccount);
  login.SetText(kPasswordEdit, kPassword);
  login.Click(kSubmitButton);
  // The token must be empty beforehand, or the first half of this condition holds at once.
  return WaitForEnd([&] { return !Session::Instance().Token().empty() && !login.IsVisible(); });
}

// Counts over the server's whole record, so a test about one step notes the number first and
// compares, as with loads + 1.
std::size_t ServerFaultMatrix::Received(const ServiceRequest& request) const {
  std::size_t count = 0;
  for (const RecordedRequest& received : server_.Requests()) {
    if (Matches(received, request)) ++count;
  }
  return count;
}

// At least `count`, since a quick poller may send more between two checks.
bool ServerFaultMatrix::WaitForReceived(const ServiceRequest& request, std::size_t count) {
  return WaitForEnd([&] { return Received(request) >= count; });
}

// Keeps all kinds together so that neighbours can be checked: after a status change the reload is
// last and the change second to last.
std::vector<std::string> ServerFaultMatrix::Targets() const {
  std::vector<std::string> targets;
  for (const RecordedRequest& received : server_.Requests()) targets.push_back(received.target);
  return targets;
}

std::vector<std::u16string> ServerFaultMatrix::BoxTexts() const {
  std::vector<std::u16string> texts;
  for (const ShownBox& box : boxes_) texts.push_back(box.text);
  return texts;
}

namespace {
// Becomes the last part of the test's name, where gtest demands unique names of letters, digits
// and underscores.
std::string FaultName(const ::testing::TestParamInfo<ServerFault>& info) {
  return ServerFaultName(info.param);
}
}  // namespace

// Applies to the TEST_P bodies of the other source files as well, because gtest joins tests and
// parameters by fixture when it starts.
INSTANTIATE_TEST_SUITE_P(Every, ServerFaultMatrix, ::testing::ValuesIn(kEveryServerFault),
                         FaultName);
// What a server in the middle could send to bring the client down: it reads such an answer as
// bad data and goes on.
INSTANTIATE_TEST_SUITE_P(Hostile, ServerFaultMatrix, ::testing::ValuesIn(kHostileAnswerFaults),
                         FaultName);

}  // namespace korvana::test
