#pragma once

// Resident memory of the watched processes over the run, sampled every few seconds from /proc.

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <ostream>
#include <thread>
#include <vector>

#include "SoakOptions.h"

namespace korvana::soak {

class MemoryWatch {
 public:
  explicit MemoryWatch(std::vector<WatchedProcess> processes);
  ~MemoryWatch();

  void Start();
  void Stop();

  // Within `allowedGrowth` (0.10 for 10 %) of the first-minute value at the end, for each
  // process; false too when a process ended or was never sampled.
  bool StayedWithin(double allowedGrowth) const;
  void Print(std::ostream& out) const;

 private:
  struct Sample {
    double seconds;
    long kilobytes;  // -1 once the process is gone
  };
  struct Series {
    WatchedProcess process;
    std::vector<Sample> samples;
  };

  void Run();
  void SampleAll(double seconds);
  // The first sample at or after one minute (or the last one of a shorter run) and the last.
  static const Sample* AfterFirstMinute(const Series& series);
  static double Growth(const Series& series);

  static constexpr int kPeriodSeconds = 5;

  mutable std::mutex lock_;
  std::condition_variable wake_;
  bool stopping_ = false;
  std::vector<Series> series_;
  std::thread thread_;
};

// VmRSS of the process in KiB, or -1 when it cannot be read.
long ResidentKilobytes(int pid);

}  // namespace korvana::soak
