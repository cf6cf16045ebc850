// korvana-updater: replaces the client with the signed release and starts it.

#include <curl/curl.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/sys/FileVersion.h"
#include "platform/sys/SessionBus.h"
#include "platform/ui/Application.h"
#include "updater/CUpdaterApp.h"
#include "updater/UpdaterSettings.h"

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
      std::fputs(korvana::UpdaterHelp().c_str(), stdout);
      return 0;
    }
    if (std::strcmp(argv[i], "--version") == 0) {
      std::printf("korvana-updater %s\n", sys::FormatFileVersion(sys::OwnFileVersion()).c_str());
      return 0;
    }
  }
  // A server that closes early must fail the download, not end the program.
  std::signal(SIGPIPE, SIG_IGN);
  curl_global_init(CURL_GLOBAL_DEFAULT);
  sys::KeepSessionBusFromAutolaunch();
  ui::Application application(argc, argv);
  korvana::CUpdaterApp app;
  app.InitInstance();
  // The worker may still be inside a transfer that a cancel is ending: end without joining it.
  std::fflush(nullptr);
  std::_Exit(0);
}
