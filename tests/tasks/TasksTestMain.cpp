#include <gtest/gtest.h>

#include <cstdlib>

#include "net/Http.h"
#include "platform/ui/Application.h"

// Qt itself is not built for the thread checker; what it does inside is not ours to check.
extern "C" const char* __tsan_default_options() { return "ignore_noninstrumented_modules=1"; }

// The tests run on the UI thread, inside the layer's application object, offscreen.
int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  korvana::HttpGlobalInit();
  testing::InitGoogleTest(&argc, argv);
  ui::Application application(argc, argv);
  return RUN_ALL_TESTS();
}
