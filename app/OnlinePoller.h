#pragma once

#include <chrono>
#include <optional>
#include <string>

#include "net/ServiceApi.h"

namespace korvana {

class CKorvanaDlg;

// Asks the service how many members are online, every 20 seconds for the life of the process,
// and has the main window rebuild its title from the answer. Once a member is logged in it also
// reports the member as present, presence first. It never reports a failure.
//
// It holds the main window without owning it: the program ends as soon as the main window
// closes, so the poller never outlives it.
class OnlinePoller {
 public:
  static constexpr std::chrono::milliseconds kPeriod{20000};

  // Starts the poller on a worker of its own; the first cycle runs at once.
  static void Start(CKorvanaDlg& mainWindow, std::string apiBase);

  // Tests that watch a second cycle cannot wait 20 seconds.
  static void SetPeriodForTests(std::chrono::milliseconds period);

 private:
  OnlinePoller(CKorvanaDlg& mainWindow, std::string apiBase);
  [[noreturn]] void Run();
  void ReportPresence();
  void FetchOnlineCount();

  CKorvanaDlg& mainWindow_;
  std::string apiBase_;
  std::optional<Request> presence_;  // formed once, with the first token seen
};

}  // namespace korvana
