/*
 * Turns the command line of a soak run into SoakOptions. Arguments are taken as pairs of name and
 * value and laid over the defaults; the first bad pair ends the parse with the usage text. The
 * service address has no default, so it is checked after the loop.
 */
#include "SoakOptions.h"

#include <cstdlib>
#include <iostream>

namespace korvana::soak {
namespace {

bool ParseWatch(const std::string& text, WatchedProcess& watched) {
  const std::size_t equals = text.find('=');
  // "server=4711" gives the name "server" and pid 4711; "=4711" and "server" are refused here. A
  // pid that is no number becomes 0 in atoi and fails the last check.
  if (equals == 0 || equals == std::string::npos) return false;
  watched.name = text.substr(0, equals);
  watched.pid = std::atoi(text.c_str() + equals + 1);
  return watched.pid > 0;
}

}  // namespace

std::string SoakUsage() {
  return "usage: bench_soak --api http://HOST:PORT [--members N] [--minutes M]\n"
         "                  [--seed-tasks N] [--drain-seconds S] [--watch NAME=PID]...\n";
}

std::optional<SoakOptions> ParseSoakOptions(int argc, char** argv) {
  SoakOptions options;
  for (int i = 1; i < argc; ++i) {
    const std::string name = argv[i];
    if (i + 1 == argc) {
      std::cerr << "soak: " << name << " needs a value\n" << SoakUsage();
      return std::nullopt;
    }
    const std::string value = argv[++i];
    bool good = true;
    if (name == "--api") {
      options.apiBase = value;
    } else if (name == "--members") {
      options.members = std::atoi(value.c_str());
      good = options.members >= 2 && options.members <= 5000;
    } else if (name == "--minutes") {
      options.minutes = std::atof(value.c_str());
      good = options.minutes > 0;
    } else if (name == "--seed-tasks") {
      options.seedTasks = std::atoi(value.c_str());
      // atoi turns "abc" into 0, which is a valid count here, so the characters are checked too.
      good = options.seedTasks >= 0 && value.find_first_not_of("0123456789") == std::string::npos;
    } else if (name == "--drain-seconds") {
      options.drainSeconds = std::atoi(value.c_str());
      good = options.drainSeconds > 0;
    } else if (name == "--watch") {
      WatchedProcess watched;
      good = ParseWatch(value, watched);
      // Added even when bad: the return below then discards the options as a whole.
      options.watched.push_back(watched);
    } else {
      good = false;
    }
    if (!good) {
      std::cerr << "soak: bad option " << name << " " << value << "\n" << SoakUsage();
      return std::nullopt;
    }
  }
  if (options.apiBase.empty()) {
    std::cerr << "soak: --api is needed\n" << SoakUsage();
    return std::nullopt;
  }
  return options;
}

}  // namespace korvana::soak
