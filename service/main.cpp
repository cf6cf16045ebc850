// korvana-service: the reference service and update server.

#include <malloc.h>

#include <cstdlib>
#include <ctime>
#include <exception>
#include <iostream>
#include <string>
#include <vector>

#include "service/PublishRelease.h"
#include "service/ServiceHost.h"
#include "service/ServiceOptions.h"
#include "service/StopSignal.h"
#include "service/api/Clock.h"

int main(int argc, char** argv) {
  using namespace korvana::service;
  const char* databaseSetting = std::getenv(kDatabaseSetting);
  const CommandLine commandLine =
      ParseCommandLine(std::vector<std::string>(argv + 1, argv + argc),
                       databaseSetting != nullptr ? databaseSetting : std::string());
  if (commandLine.help) {
    std::cout << UsageText();
    return EXIT_SUCCESS;
  }
  if (!commandLine.error.empty()) {
    std::cerr << "korvana-service: " << commandLine.error << "\n(--help tells more)\n";
    return 2;
  }
  if (!commandLine.options.publishRelease.empty()) {
    return PublishRelease(commandLine.options, std::time(nullptr), std::cout, std::cerr);
  }
  // Answers of tens or hundreds of KiB are built and dropped on every request. By default the
  // allocator hands such blocks back to the system each time and takes them again, fresh pages
  // and page faults included; keeping a few MiB per thread is cheaper by a third.
  mallopt(M_MMAP_THRESHOLD, 16 << 20);
  mallopt(M_TRIM_THRESHOLD, 32 << 20);
  StopSignal::Block();
  try {
    Clock clock;
    ServiceHost host(commandLine.options, clock);
    std::cout << host.ReadyLine() << std::endl;
    StopSignal::Wait();
    host.Stop();
  } catch (const std::exception& failure) {
    std::cerr << "korvana-service: " << failure.what() << std::endl;
    return EXIT_FAILURE;
  }
  return EXIT_SUCCESS;
}
