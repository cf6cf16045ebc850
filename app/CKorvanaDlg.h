#pragma once

#include <functional>
#include <mutex>
#include <string>

#include "account/CDlgLogin.h"
#include "account/CDlgUser.h"
#include "app/CDlgLoading.h"
#include "net/Records.h"
#include "platform/ui/Window.h"
#include "tasks/CDlgRoom.h"
#include "tasks/CDlgTaskEdit.h"
#include "tasks/CDlgTaskList.h"

namespace korvana {

// The main window: the navigation strip with five picture buttons on the left, one of four pages
// to its right. It owns the pages, the login window and the wait dialog, and receives the
// messages that concern the whole program (login gate, wait dialog, online count).
//
// Sources by concern: CKorvanaDlg.cpp (set-up and painting), CKorvanaDlgNavigation.cpp (buttons,
// login gate, wait dialog), CKorvanaDlgPolling.cpp (online count and title),
// CKorvanaDlgMessages.cpp (the message poller and the incoming chat messages).
class CKorvanaDlg : public ui::Window {
 public:
  // Where the pages start, right of the strip.
  static constexpr int kPageAreaLeft = 110;

  CKorvanaDlg();

  CDlgRoom& Room() { return room_; }
  CDlgTaskEdit& TaskEdit() { return taskEdit_; }
  CDlgTaskList& TaskList() { return taskList_; }
  CDlgUser& User() { return user_; }
  CDlgLogin& Login() { return login_; }
  CDlgLoading& Loading() { return loading_; }

  // For the run script without a display: once the hall's first load has ended, hands `report`
  // one line ("korvana: task hall shows N tasks", N may be 0, or
  // "korvana: task hall failed to load"). Before the window is created.
  void ReportWhenHallReady(std::function<void(const std::string& line)> report);

  // The online poller hands over the answer of every cycle: the body of a 200, else nothing.
  void StoreOnlineCountAnswer(std::string answer);
  // The message poller hands over every answer that came with status 200.
  void StoreMessagesAnswer(std::string answer);

 protected:
  void OnInitDialog() override;
  void OnPaint(ui::Painter& painter) override;
  void OnTimer(int id) override;
  // Enter must not end the program (a page's edit may hold unsent text); Esc and the close
  // box still do.
  void OnOk() override {}

 private:
  // CKorvanaDlg.cpp
  void SetUpButtons();
  void CreatePages();

  // CKorvanaDlgNavigation.cpp
  void RegisterNavigation();
  void HidePages();
  void ShowTaskHall();
  void ShowPublishPage();
  void ShowTaskManagement();
  void ShowPersonalCentre();
  void ShowLoginWindow();
  ui::LResult OnNeedLogin();
  ui::LResult OnLoggedIn();
  ui::LResult OnShowWait(ui::WParam unasked);
  ui::LResult OnHideWait();

  // CKorvanaDlgPolling.cpp
  void RegisterPolling();
  void StartOnlinePoller();
  ui::LResult OnOnlineCountReady();
  void StartProfileFetch();

  // CKorvanaDlgMessages.cpp
  void RegisterMessages();
  ui::LResult OnStartMessagePoll();
  ui::LResult OnMessagesReady();
  void ShowIncomingMessage(const ChatMessageRecord& message);

  CDlgRoom room_;
  CDlgTaskEdit taskEdit_;
  CDlgTaskList taskList_;
  CDlgUser user_;
  CDlgLogin login_;
  CDlgLoading loading_;

  // Written by the online poller, read by the title handler, which the login worker may send
  // while the poller is in the middle of a request.
  std::mutex onlineCountLock_;
  std::string onlineCountAnswer_;

  // Written by the message poller, read by the handler of the UM_ANSWER_READY it sends.
  std::mutex messagesLock_;
  std::string messagesAnswer_;
  bool messagePollStarted_ = false;  // user-interface thread only

  std::function<void(const std::string& line)> readyReport_;
};

}  // namespace korvana
