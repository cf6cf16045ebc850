#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "platform/ui/Window.h"
#include "tasks/ChatWindowRegistry.h"

namespace korvana {

// The task hall: the page that lists the published tasks, filtered by a price, reloaded by hand,
// by Enter in the price field and every minute, with a contact button on every row.
//
// The ListTasks workers reach the page (its price field, the answer they hand it) through its
// handle, and share with it only the refresh state below, which they keep alive while they run.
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
  // `ended` runs once, on the user-interface thread, as soon as the first load has ended: after
  // its rows were put into the grid, and before the error box of a failed load is answered.
  // Before the page is created.
  void WhenFirstLoadEnds(std::function<void(FirstLoad)> ended);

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
    std::mutex lock;  // one ListTasks request of the page at a time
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
  static void ListTasks(const ui::WindowRef& page, RefreshState& state, ui::WParam unasked);
  ui::LResult OnAnswerReady(const std::string& answer);
  ui::LResult OnFirstLoadEnded();

  void OnContactClicked(int row);

  std::shared_ptr<RefreshState> refresh_;
  std::function<void(FirstLoad)> firstLoadEnded_;
  ChatWindowRegistry chatWindows_;
};

}  // namespace korvana
