#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "platform/ui/Window.h"

namespace ui {
struct GridButtonClick;
}

namespace korvana {

struct Request;

// The task management page: the period tabs over the grid of the member's task items, edited in
// place, with an operation menu on every row.
//
// Sources by concern: CDlgTaskList.cpp (set-up, layout, list loads), CDlgTaskListEdit.cpp (an
// edited cell goes to the service), CDlgTaskListMenu.cpp (the operation menu and status changes).
//
// The workers reach the page through its handle (the messages they send it) and share with it
// only the request state below, which they keep alive while they run.
class CDlgTaskList : public ui::Window {
 public:
  CDlgTaskList();
  ~CDlgTaskList() override;

  // Any thread: workers of this page started and not yet ended.
  int WorkersRunning() const { return requests_->running.load(); }

 protected:
  void OnInitDialog() override;
  void OnSize(int width, int height) override;
  bool PreTranslate(const ui::InputMessage& message) override;

 private:
  // What the workers share with the page; they keep it alive while they run.
  struct RequestState {
    // One EditTaskItem or SetTaskItemStatus of the page at a time. Taken by workers only: the
    // user-interface thread never waits on it, so what they send meanwhile cannot deadlock.
    std::mutex lock;
    std::atomic<int> running{0};
  };

  // Runs `work` on a worker counted in RequestState::running, with the page's handle.
  using PageWork = std::function<void(const ui::WindowRef& page, RequestState& state)>;
  void StartCountedWorker(PageWork work);

  // CDlgTaskList.cpp
  void SetUpTabs();
  ui::LResult OnRefresh();
  static void ListTaskItems(const ui::WindowRef& page, const Request& request);
  ui::LResult OnAnswerReady(const std::string& answer);
  ui::LResult OnListLoaded();

  // CDlgTaskListEdit.cpp
  void OnItemEdited();
  static void EditTaskItem(const ui::WindowRef& page, RequestState& state,
                           const std::u16string& itemId, const std::u16string& price,
                           const std::u16string& note);

  // CDlgTaskListMenu.cpp
  void OnOperationButton(const ui::GridButtonClick& click);
  void RunMenuCommand(int command, const std::u16string& itemId);
  void OnDeleteCommand(const std::u16string& itemId);
  void StartStatusChange(const std::u16string& itemId, std::u16string status);
  static void SetTaskItemStatus(const ui::WindowRef& page, RequestState& state,
                                const std::u16string& itemId, const std::u16string& status);

  std::shared_ptr<RequestState> requests_;
};

}  // namespace korvana
