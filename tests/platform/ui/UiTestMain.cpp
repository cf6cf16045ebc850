#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/ui/Application.h"

// Qt is not built with the thread checker, which therefore cannot see Qt's own locks: only the
// accesses of our code are checked. Read by the thread checker alone; other builds ignore it.
extern "C" const char* __tsan_default_options() { return "ignore_noninstrumented_modules=1"; }

// The tests run on the UI thread, inside the layer's application object, offscreen.
int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  testing::InitGoogleTest(&argc, argv);
  ui::Application application(argc, argv);
  return RUN_ALL_TESTS();
}
