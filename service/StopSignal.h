#pragma once

namespace korvana::service {

// SIGINT and SIGTERM, taken by the main thread in turn instead of interrupting whatever thread
// they land on. Block() must come before any thread starts, so every thread inherits the mask.
class StopSignal {
 public:
  static void Block();
  // Waits for SIGINT or SIGTERM; returns the signal's number.
  static int Wait();
};

}  // namespace korvana::service
