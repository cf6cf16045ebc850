#pragma once

// The fixture of the fault matrix: the program's main window with its pages, pollers and chat
// windows against a scripted server that answers every request of the client as a sound service
// would, except the one request a test arms with the fault of its parameter. Each test names the
// request it covers; the parameter is the fault, so every cell is a test of its own.

#include <gtest/gtest.h>

#include <QTest>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "app/CKorvanaDlg.h"
#include "tests/fixtures/ScriptedHttpServer.h"
#include "tests/fixtures/ServerFault.h"
#include "tests/fixtures/WindowTestSupport.h"

namespace korvana::test {

// Waits while the event loop runs. A silent server holds a form's post for several seconds
// before the time limit gives up on it, longer on a busy machine: the bound is generous.
inline bool WaitForEnd(const std::function<bool()>& condition) {
  return QTest::qWaitFor(condition, 60000);
}

// What the client gets when the server plays a fault.
enum class Arrival {
  Nothing,          // no complete answer, status 0: refused, silent, cut off, over the cap
  ErrorStatus,      // 404 or 500
  UnreadableOk,     // 200 whose body holds no record: empty, not XML, no root element
  OkWithStrayText,  // 200 with the good records and text between them
};
Arrival ArrivalOf(ServerFault fault);
// Any 200: all that counts for the requests whose answer is not read.
bool IsOk(ServerFault fault);

// One request of the client: how the server tells it apart, and what a sound service answers.
struct ServiceRequest {
  ScriptedHttpServer::Route route;
  std::string goodBody;
};

namespace requests {
extern const ServiceRequest kLogIn, kSignUp, kGetProfile, kGetUser, kGetOnlineCount, kUpdateUser,
    kListTasks, kGetTask, kPublishTask, kAddTaskItem, kListTaskItems, kEditTaskItem,
    kSetTaskItemStatus, kSendChat, kGetMessages;
}  // namespace requests

// The member of the good login answer and of the good profile.
inline constexpr std::u16string_view kAccount = u"13800138001";
inline constexpr std::u16string_view kPassword = u"pass&word%1";
inline constexpr char kToken[] = "tok-7";
inline constexpr std::u16string_view kUserId = u"7";

// A message box as the member saw it.
struct ShownBox {
  std::u16string text;
  std::u16string caption;
  bool waitDialogUp = false;     // the wait dialog was still shown behind it
  bool taskListTabsOff = false;  // the task management page's tabs were disabled
};

class ServerFaultMatrix : public ShellTest, public ::testing::WithParamInterface<ServerFault> {
 protected:
  void SetUp() override;
  void TearDown() override;

  ServerFault Fault() const { return GetParam(); }
  Arrival Arrives() const { return ArrivalOf(GetParam()); }

  // The next request of that kind meets the fault. A refusal cannot be told apart by request: the
  // settings then point at a port where nothing listens, for every request formed until Heal().
  void ArmFault(const ServiceRequest& request);
  void Heal();
  // Settings that point at a port where nothing listens, for what forms its address only once.
  void PointAtRefusedPort();

  // The main window as the program opens it; its hall's first load has ended. pollerRefused: the
  // online poller, which forms its addresses once, talks to a port where nothing listens.
  CKorvanaDlg& OpenMainWindow(bool pollerRefused = false);
  // Fills the Session as a login would, without a request.
  void ActAsLoggedIn();
  // Through the login window, against the good answer; waits until the main window has it.
  [[nodiscard]] bool LogInThroughWindow(CKorvanaDlg& main);

  // Requests of that kind the server has received.
  std::size_t Received(const ServiceRequest& request) const;
  [[nodiscard]] bool WaitForReceived(const ServiceRequest& request, std::size_t count);
  // Targets of every request received, in order.
  std::vector<std::string> Targets() const;

  std::vector<std::u16string> BoxTexts() const;

  ScriptedHttpServer& server_ = KeptServer();
  CKorvanaDlg* main_ = nullptr;
  std::vector<ShownBox> boxes_;
  std::filesystem::path dataFolder_;
};

}  // namespace korvana::test
