#pragma once

#include <functional>
#include <memory>
#include <string>

#include "account/CDlgLogin.h"
#include "account/CDlgUser.h"
#include "app/CDlgLoading.h"
#include "app/OnlinePoller.h"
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

  // The pages other than the hall are built on first use; asking for one builds it (once the
  // window exists).
  CDlgRoom& Room() { return room_; }
  CDlgTaskEdit& TaskEdit() { return Built(taskEdit_); }
  CDlgTaskList& TaskList() { return Built(taskList_); }
  CDlgUser& User() { return Built(user_); }
  CDlgLogin& Login() { return login_; }
  CDlgLoading& Loading() { return loading_; }

  // For scripts and benchmarks: once the hall's first load has ended and its rows have been
  // painted, hands `report` one line ("korvana: task hall shows N tasks", N may be 0); a failed
  // first load reports "korvana: task hall failed to load" as soon as it ends. Before the window
  // is created.
  void ReportWhenHallReady(std::function<void(const std::string& line)> report);

 protected:
  void OnInitDialog() override;
  void OnPaint(ui::Painter& painter) override;
  // Enter must not end the program (a page's edit may hold unsent text); Esc and the close
  // box still do.
  void OnOk() override {}

 private:
  // CKorvanaDlg.cpp
  void SetUpButtons();
  void CreatePages();
  void BuildPage(ui::Window& page);
  template <typename Page>
  Page& Built(Page& page) {
    BuildPage(page);
    return page;
  }
  void ReportReady(CDlgRoom::FirstLoad outcome);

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
  ui::LResult OnMessagesReady(const std::string& answer);
  void ShowIncomingMessage(const ChatMessageRecord& message);

  CDlgRoom room_;
  CDlgTaskEdit taskEdit_;
  CDlgTaskList taskList_;
  CDlgUser user_;
  CDlgLogin login_;
  CDlgLoading loading_;

  // The online poller's answer of every cycle: the body of a 200, else nothing.
  std::shared_ptr<OnlinePoller::StoredAnswer> onlineCount_;
  bool messagePollStarted_ = false;  // user-interface thread only

  std::function<void(const std::string& line)> readyReport_;
};

}  // namespace korvana
