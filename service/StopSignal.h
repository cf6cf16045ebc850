#pragma once

#include <chrono>

namespace korvana::service {

// SIGINT and SIGTERM, taken by the main thread in turn instead of interrupting whatever thread
// they land on. Block() must come before any thread starts, so every thread inherits the mask.
class StopSignal {
 public:
  static void Block();
  // Waits for SIGINT or SIGTERM; returns the signal's number.
  static int Wait();
  // Waits at most the given time; returns the signal's number, or 0 when the time ran out.
  static int WaitFor(std::chrono::seconds limit);
};

}  // namespace korvana::service
