#pragma once

#include <chrono>
#include <string>

#include "net/ServiceApi.h"
#include "platform/ui/WindowRef.h"

namespace korvana {

// Asks the service for new chat messages every 2 seconds for the life of the process and hands
// every answer that came with status 200 to the main window, which files the messages into the
// chat windows (UM_ANSWER_READY with the answer as a std::string payload). It never reports a
// failure.
//
// Its address is formed once, from the token given at the start: the token of the one login of
// a run. It reaches the main window through its handle and ends once the main window has gone.
class MessagePoller {
 public:
  static constexpr std::chrono::milliseconds kPeriod{2000};

  // Starts the poller on a worker of its own; the first poll runs at once.
  static void Start(ui::WindowRef mainWindow, const std::string& apiBase, const std::string& token);

  // Tests that watch several polls cannot wait 2 seconds for each.
  static void SetPeriodForTests(std::chrono::milliseconds period);

 private:
  MessagePoller(ui::WindowRef mainWindow, Request request);
  void Run();
  bool Poll();  // false once the main window has gone

  ui::WindowRef mainWindow_;
  Request request_;
};

}  // namespace korvana
