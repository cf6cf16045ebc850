#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <QWidget>
#include <functional>

#include "platform/ui/Application.h"
#include "platform/ui/Menu.h"
#include "platform/ui/MessageBox.h"

namespace sample {

// Waits on a condition with a generous bound, handling events meanwhile.
inline bool WaitFor(const std::function<bool()>& condition) {
  return QTest::qWaitFor(condition, 10000);
}

// Runs `step` from the UI thread's event loop as soon as the loop that is about to start (a
// modal run, a message box, a menu) handles events.
inline void Soon(std::function<void()> step) {
  QMetaObject::invokeMethod(qApp, std::move(step), Qt::QueuedConnection);
}

// Every test starts without seams, main window or leftover windows from another test.
class LayerTest : public ::testing::Test {
 protected:
  void TearDown() override {
    ui::SetMessageBoxResponder({});
    ui::SetMenuResponder({});
    ui::Application::SetMainWindow(nullptr);
  }
};

}  // namespace sample
