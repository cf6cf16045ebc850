// korvana: the client program.

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <thread>

#include "app/CKorvanaApp.h"
#include "net/Http.h"
#include "platform/sys/FileVersion.h"
#include "platform/sys/SessionBus.h"
#include "platform/ui/Application.h"
#include "session/AppSettings.h"

namespace {

bool HasOption(int argc, char** argv, const char* option, const char* shortForm = nullptr) {
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], option) == 0) return true;
    if (shortForm != nullptr && std::strcmp(argv[i], shortForm) == 0) return true;
  }
  return false;
}

constexpr const char* kProgramOptions =
    "\nOther options:\n"
    "  --version           print the program's file version and end\n"
    "  --print-when-ready  once the task hall's first load has ended, print\n"
    "                      \"korvana: task hall shows N tasks\" or \"korvana: task hall failed to "
    "load\"\n"
    "                      (for scripts that run the client without a display)\n"
    "\nExit status:\n"
    "   0  the main window was closed\n"
    "  10  another version is published and the Updater was started\n"
    "  11  another version is published and the member declined the update\n"
    "  12  another version is published and the Updater could not be started\n"
    "  13  the update server could not be reached\n"
    "  14  the version check was cancelled (Esc) before it ended\n";

}  // namespace

int main(int argc, char** argv) {
  if (HasOption(argc, argv, "--help", "-h")) {
    std::fputs(korvana::SettingsHelp().c_str(), stdout);
    std::fputs(kProgramOptions, stdout);
    return 0;
  }
  if (HasOption(argc, argv, "--version")) {
    std::printf("korvana %s\n", sys::FormatFileVersion(sys::OwnFileVersion()).c_str());
    return 0;
  }
  // A server that closes early must fail a request, not end the program.
  std::signal(SIGPIPE, SIG_IGN);
  sys::KeepSessionBusFromAutolaunch();
  // The HTTP module (libcurl and its libraries) loads beside the toolkit's start, so that the
  // version check's request does not wait for it; measured faster than loading it in that
  // request's worker.
  std::thread(korvana::HttpGlobalInit).detach();
  ui::Application application(argc, argv);
  korvana::LoadSettings(argc, argv);

  korvana::CKorvanaApp app;
  app.SetReportWhenReady(HasOption(argc, argv, "--print-when-ready"));
  app.InitInstance();
  int exitCode = app.ExitCode();
  // Workers and pollers may still be running, inside a request or its settings: end now,
  // without joining them and without destroying the program's objects under them.
  std::fflush(nullptr);
  std::_Exit(exitCode);
}
