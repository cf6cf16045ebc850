#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "net/Http.h"
#include "platform/ui/Application.h"
#include "tests/app/ServiceFixture.h"

// The window tests run on the UI thread inside the layer's application object, offscreen. Like
// the program, the run ends without joining the pollers and workers that may still hold the
// windows; the per-user folders point into a temporary folder so the member's own are never
// touched, and that folder goes at the end.
int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  std::filesystem::path home = korvana::test::MakeTempFolder("korvana-home");
  setenv("XDG_DATA_HOME", (home / "data").c_str(), 1);
  setenv("XDG_CONFIG_HOME", (home / "config").c_str(), 1);
  std::signal(SIGPIPE, SIG_IGN);
  korvana::HttpGlobalInit();
  testing::InitGoogleTest(&argc, argv);
  ui::Application application(argc, argv);
  int result = RUN_ALL_TESTS();
  korvana::test::RemoveTempFolders();
  std::fflush(nullptr);
  std::_Exit(result);
}
