#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <string>

#include "platform/ui/Window.h"
#include "tasks/ChatWindowRegistry.h"

namespace korvana {

// The task hall: the page that lists the published tasks, filtered by a price, reloaded by hand,
// by Enter in the price field and every minute, with a contact button on every row.
//
// The ListTasks workers reach the page through `this` (its price field, its answer, the messages
// they send it). That is safe only because the page lives until the process ends: the main window
// creates it once and is never destroyed, and the program ends with _Exit without destroying
// either. Whoever destroys a page while a worker may run (a test) must wait for the loads to end.
class CDlgRoom : public ui::Window {
 public:
  static constexpr int kAutoRefreshTimer = 1;
  static constexpr int kAutoRefreshPeriodMs = 60000;

  // How the first load of the hall ended, for scripts that wait for the client to be ready.
  enum class FirstLoad { kRunning, kLoaded, kFailed };

  CDlgRoom();
  ~CDlgRoom() override;

  // Any thread.
  FirstLoad FirstLoadOutcome() const { return refresh_->firstLoad.load(); }

  // The program's chat windows; the main window files incoming messages through it too.
  ChatWindowRegistry& ChatWindows() { return chatWindows_; }

 protected:
  void OnInitDialog() override;
  void OnTimer(int id) override;
  void OnSize(int width, int height) override;
  bool PreTranslate(const ui::InputMessage& message) override;

 private:
  // What the ListTasks workers share with the page.
  struct RefreshState {
    std::mutex lock;     // one ListTasks request of the page at a time
    std::string answer;  // written by the worker holding the lock, read in UM_ANSWER_READY
    // Workers started and not yet done: the running one and at most one waiting behind it. A
    // trigger while one already waits is covered by that one (it reads the price filter only
    // once it runs), however long an error box holds the lock.
    std::atomic<int> inFlight{0};
    bool answerWasList = false;  // set in UM_ANSWER_READY, read by the worker that sent it
    std::atomic<FirstLoad> firstLoad{FirstLoad::kRunning};
  };

  void SetUpGrid();
  void SetUpProductSiteLink();
  void StartAutoRefresh();
  void OnAutoRefreshClicked();

  // unasked: kUnasked for the timed refresh, which the member did not ask for.
  ui::LResult OnRefresh(ui::WParam unasked);
  void ListTasks(const std::shared_ptr<RefreshState>& state, ui::WParam unasked);
  ui::LResult OnAnswerReady();

  void OnContactClicked(int row);

  std::shared_ptr<RefreshState> refresh_;
  ChatWindowRegistry chatWindows_;
};

}  // namespace korvana
