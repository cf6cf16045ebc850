#pragma once

// Stands in for the application's main window: records, in order, the messages the task hall
// sends it, the message boxes shown meanwhile and the Enter keys that reached it.

#include <string>
#include <vector>

#include "platform/ui/Window.h"

namespace korvana::test {

class RecordingMainWindow : public ui::Window {
 public:
  RecordingMainWindow();

  // "show" (UM_SHOW_WAIT), "hide" (UM_HIDE_WAIT), "login" (UM_NEED_LOGIN), "enter", and what
  // others add with Record (the message boxes).
  const std::vector<std::string>& Events() const { return events_; }
  void Record(std::string event) { events_.push_back(std::move(event)); }
  int Count(const std::string& event) const;
  void Clear() { events_.clear(); }

 protected:
  bool PreTranslate(const ui::InputMessage& message) override;

 private:
  std::vector<std::string> events_;  // UI thread only
};

}  // namespace korvana::test
