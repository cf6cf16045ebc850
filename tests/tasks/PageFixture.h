#pragma once

// What the page fixtures share: a main window that records what a page sends it, message boxes
// answered through the window layer's seam and recorded in the same order, and the patience of
// their waits.

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "platform/ui/MessageBox.h"
#include "session/AppSettings.h"
#include "tests/tasks/RecordingMainWindow.h"

namespace korvana::test {

class PageFixture : public ::testing::Test {
 protected:
  // Loads run against real servers, several in a row on a loaded machine.
  static constexpr int kPatienceMs = 30000;

  // A fresh session; every box is recorded ("box:<text>" among the main window's events) and
  // answered with the next of boxAnswers_, OK once they are used up.
  void SetUp() override;
  // Boxes answered without a record, no main window, a fresh session. A page fixture first waits
  // for its page's work to end.
  void TearDown() override;

  // The settings the pages read, then the main window shown as the application's main window.
  void OpenMainWindow(const AppSettings& settings);
  [[nodiscard]] static bool WaitFor(const std::function<bool()>& condition);

  RecordingMainWindow main_;
  std::vector<ui::MessageBoxRequest> boxes_;
  std::vector<int> boxAnswers_;
};

}  // namespace korvana::test
