#pragma once

#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "net/ServiceApi.h"
#include "platform/ui/WindowRef.h"

namespace korvana {

// Asks the service how many members are online, every 20 seconds for the life of the process,
// and has the main window rebuild its title from the answer. Once a member is logged in it also
// reports the member as present, presence first. It never reports a failure.
//
// It reaches the main window through its handle and ends once the main window has gone.
class OnlinePoller {
 public:
  static constexpr std::chrono::milliseconds kPeriod{20000};

  // The stored answer, shared by the poller and the main window: written every cycle, read by
  // the title handler, which the login worker may send while the poller is in a request.
  class StoredAnswer {
   public:
    void Replace(std::string answer);
    std::string Copy() const;

   private:
    mutable std::mutex lock_;
    std::string answer_;
  };

  // Starts the poller on a worker of its own; the first cycle runs at once. UM_ONLINE_COUNT_READY
  // goes to `mainWindow` after every cycle that stored a count.
  static void Start(ui::WindowRef mainWindow, std::shared_ptr<StoredAnswer> store,
                    std::string apiBase);

  // Tests that watch a second cycle cannot wait 20 seconds.
  static void SetPeriodForTests(std::chrono::milliseconds period);

 private:
  OnlinePoller(ui::WindowRef mainWindow, std::shared_ptr<StoredAnswer> store, std::string apiBase);
  void Run();
  void ReportPresence();
  bool FetchOnlineCount();  // false once the main window has gone

  ui::WindowRef mainWindow_;
  std::shared_ptr<StoredAnswer> store_;
  std::string apiBase_;
  std::optional<Request> presence_;  // formed once, with the first token seen
};

}  // namespace korvana
