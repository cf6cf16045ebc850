#pragma once

#include <chrono>
#include <string>

#include "net/ServiceApi.h"

namespace korvana {

class CKorvanaDlg;

// Asks the service for new chat messages every 2 seconds for the life of the process and hands
// every answer that came with status 200 to the main window, which files the messages into the
// chat windows. It never reports a failure.
//
// Its address is formed once, from the token given at the start: the token of the one login of
// a run. It holds the main window without owning it: the program ends as soon as the main window
// closes, so the poller never outlives it.
class MessagePoller {
 public:
  static constexpr std::chrono::milliseconds kPeriod{2000};

  // Starts the poller on a worker of its own; the first poll runs at once.
  static void Start(CKorvanaDlg& mainWindow, const std::string& apiBase, const std::string& token);

  // Tests that watch several polls cannot wait 2 seconds for each.
  static void SetPeriodForTests(std::chrono::milliseconds period);

 private:
  MessagePoller(CKorvanaDlg& mainWindow, Request request);
  [[noreturn]] void Run();
  void Poll();

  CKorvanaDlg& mainWindow_;
  Request request_;
};

}  // namespace korvana
