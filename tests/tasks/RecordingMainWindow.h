#pragma once

// Stands in for the application's main window: records, in order, the messages the task pages
// send it, the message boxes shown meanwhile, the Enter keys that reached it and clicks on its
// "接单大厅" button.

#include <functional>
#include <string>
#include <vector>

#include "platform/ui/Window.h"

namespace korvana::test {

class RecordingMainWindow : public ui::Window {
 public:
  RecordingMainWindow();

  // "show" (UM_SHOW_WAIT), "hide" (UM_HIDE_WAIT), "login" (UM_NEED_LOGIN), "enter", "hall" (the
  // task hall button), and what others add with Record (the message boxes).
  const std::vector<std::string>& Events() const { return events_; }
  void Record(std::string event) { events_.push_back(std::move(event)); }
  int Count(const std::string& event) const;
  void Clear() { events_.clear(); }

  // What the task hall button does besides being recorded, as the real main window shows the
  // hall.
  void OnHallButton(std::function<void()> action) { hallAction_ = std::move(action); }

 protected:
  bool PreTranslate(const ui::InputMessage& message) override;

 private:
  std::vector<std::string> events_;  // UI thread only
  std::function<void()> hallAction_;
};

}  // namespace korvana::test
