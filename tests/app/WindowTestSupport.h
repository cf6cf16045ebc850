#pragma once

// What the window tests of the shell share: waiting on conditions while the event loop runs,
// running a step from inside a modal loop, and answering message boxes through the seam.

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <functional>
#include <string>
#include <vector>

#include "app/AppSettings.h"
#include "app/Session.h"
#include "platform/ui/Application.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/Types.h"
#include "tests/app/ServiceFixture.h"
#include "tests/fixtures/ScriptedHttpServer.h"

namespace korvana::test {

// Waits on a condition with a generous bound, handling events meanwhile.
inline bool WaitFor(const std::function<bool()>& condition) {
  return QTest::qWaitFor(condition, 15000);
}

// Runs `step` once the event loop that is about to start (a modal run, a box) handles events.
inline void Soon(std::function<void()> step) {
  QMetaObject::invokeMethod(qApp, std::move(step), Qt::QueuedConnection);
}

// Runs `step` from the event loop as soon as `condition` holds, checking every few milliseconds;
// for steps inside a modal run that the test itself cannot reach.
void When(std::function<bool()> condition, std::function<void()> step);

// Servers that outlive the test as the windows do: a load still in flight at the end of a test
// gets its answer instead of a broken connection and an error box in a later test.
inline ServiceFixture& KeptService(const ServiceSetup& setup = {}) {
  return *new ServiceFixture(setup);
}
inline ScriptedHttpServer& KeptServer() { return *new ScriptedHttpServer; }

// Boxes are answered OK without being recorded.
void AnswerBoxesQuietly();

// Every box is recorded and answered with the next scripted answer (kOk once the script ends).
class MessageBoxes {
 public:
  MessageBoxes();
  ~MessageBoxes();

  void AnswerNext(int answer) { answers_.push_back(answer); }
  const std::vector<ui::MessageBoxRequest>& Shown() const { return shown_; }
  std::vector<std::u16string> Texts() const;

 private:
  std::vector<ui::MessageBoxRequest> shown_;
  std::vector<int> answers_;
};

// Fresh session and settings for each test; the main window is cleared afterwards. Windows are
// never destroyed by the tests while workers may still reach them (see AppTestMain.cpp).
class ShellTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  void UseService(const std::string& apiUrl, const std::string& updateUrl);
};

}  // namespace korvana::test
