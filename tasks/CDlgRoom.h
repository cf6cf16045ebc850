#pragma once

#include <memory>
#include <mutex>
#include <string>

#include "platform/ui/Window.h"

namespace korvana {

// The task hall: the page that lists the published tasks, filtered by a price, reloaded by hand,
// by Enter in the price field and every minute, with a contact button on every row.
class CDlgRoom : public ui::Window {
 public:
  static constexpr int kRefreshButton = 1001;
  static constexpr int kHiddenRefreshButton = 1000;  // "手动刷新", never shown
  static constexpr int kGrid = 1006;
  static constexpr int kPriceFilter = 1007;
  static constexpr int kFilterFrame = 1017;
  static constexpr int kAutoRefreshBox = 1021;
  static constexpr int kProductSiteLink = 1023;

  static constexpr int kAutoRefreshTimer = 1;
  static constexpr int kAutoRefreshPeriodMs = 60000;

  // Grid columns, in the order they are created; the last three are hidden.
  enum Column {
    kPublisherColumn,
    kPriceColumn,
    kNoteColumn,
    kTimeColumn,
    kContactColumn,
    kTaskIdColumn,
    kUserIdColumn,
    kOwnerQqColumn,
  };

  CDlgRoom();
  ~CDlgRoom() override;

 protected:
  void OnInitDialog() override;
  void OnTimer(int id) override;
  void OnSize(int width, int height) override;
  bool PreTranslate(const ui::InputMessage& message) override;

 private:
  // What the ListTasks workers share with the page. Held by the workers too, so a worker that
  // finishes after the page is gone (tests tear pages down; the program simply exits) still
  // releases a lock that exists.
  struct RefreshState {
    std::mutex lock;     // one ListTasks request of the page at a time
    std::string answer;  // written by the worker holding the lock, read in UM_ANSWER_READY
  };

  void SetUpGrid();
  void SetUpProductSiteLink();
  void StartAutoRefresh();
  void OnAutoRefreshClicked();

  ui::LResult OnRefresh();
  void ListTasks(const std::shared_ptr<RefreshState>& state);
  ui::LResult OnAnswerReady();

  void OnContactClicked(int row);

  std::shared_ptr<RefreshState> refresh_;
};

}  // namespace korvana
