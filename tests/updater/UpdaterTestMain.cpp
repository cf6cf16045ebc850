#include <gtest/gtest.h>
#include <stdlib.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <string>

#include <curl/curl.h>

#include "platform/ui/Application.h"

// The window tests run on the UI thread inside the layer's application object, offscreen, with
// the per-user folders in a temporary folder so the member's own settings are never read or
// touched. Like the program, the run ends without joining workers that may still be finishing.
int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  std::string home = (std::filesystem::temp_directory_path() / "korvana-updater-home-XXXXXX");
  if (mkdtemp(home.data()) == nullptr) return 1;
  setenv("XDG_CONFIG_HOME", (home + "/config").c_str(), 1);
  setenv("XDG_DATA_HOME", (home + "/data").c_str(), 1);
  unsetenv("KORVANA_UPDATE_URL");
  std::signal(SIGPIPE, SIG_IGN);
  curl_global_init(CURL_GLOBAL_DEFAULT);
  testing::InitGoogleTest(&argc, argv);
  ui::Application application(argc, argv);
  int result = RUN_ALL_TESTS();
  std::error_code ignored;
  std::filesystem::remove_all(home, ignored);
  std::fflush(nullptr);
  std::_Exit(result);
}
