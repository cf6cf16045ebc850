#pragma once

// What one soak run does: where the service is, how many members, how long, which processes
// to watch.

#include <optional>
#include <string>
#include <vector>

namespace korvana::soak {

struct WatchedProcess {
  std::string name;
  int pid = 0;
};

struct SoakOptions {
  std::string apiBase;
  int members = 100;
  double minutes = 10;
  // After the load stops, how long the members keep polling for messages still on their way.
  int drainSeconds = 30;
  // Tasks published before the clock starts. The service lists the newest 1000 in the hall, so
  // with as many the hall is as long as it gets from the first minute on, as in a market that
  // has been running for a while; memory that grows after that is not the hall filling up.
  int seedTasks = 1000;
  std::vector<WatchedProcess> watched;
  // The account numbers start here; a fresh database each run keeps them unique.
  long long firstAccount = 17000000000LL;
};

// std::nullopt with a message on standard error when the command line is not understood.
std::optional<SoakOptions> ParseSoakOptions(int argc, char** argv);

std::string SoakUsage();

}  // namespace korvana::soak
