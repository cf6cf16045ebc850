/*
 * Samples the resident memory of each watched process on a background thread and judges how far it
 * moved after the first minute. Start launches Run, which appends one sample per process each
 * period until Stop wakes it, and StayedWithin and Print then read the gathered series. The
 * samples and the stop flag share one mutex, so the readers also work while sampling goes on.
 */
#include "MemoryWatch.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>

namespace korvana::soak {

long ResidentKilobytes(int pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    // The number follows the six characters of the label; stol skips the blanks before it and
    // stops at the unit.
    if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
  }
  return -1;
}

MemoryWatch::MemoryWatch(std::vector<WatchedProcess> processes) {
  for (WatchedProcess& process : processes) series_.push_back({std::move(process), {}});
}

MemoryWatch::~MemoryWatch() { Stop(); }

void MemoryWatch::Start() {
  thread_ = std::thread([this] { Run(); });
}

void MemoryWatch::Stop() {
  {
    // Released before the join, because Run needs the same mutex to wake and take its last sample.
    std::lock_guard<std::mutex> guard(lock_);
    stopping_ = true;
  }
  wake_.notify_all();
  // Not joinable if Start never ran or an earlier Stop has joined, so the destructor may call Stop
  // again.
  if (thread_.joinable()) thread_.join();
}

void MemoryWatch::Run() {
  const auto start = std::chrono::steady_clock::now();
  std::unique_lock<std::mutex> guard(lock_);
  while (true) {
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    SampleAll(seconds);
    // The mutex is free only during this wait. Testing the flag first means a Stop that came
    // during sampling is not missed, and a spurious wake-up adds no sample. Once stopping, a last
    // sample fixes the end value.
    if (wake_.wait_for(guard, std::chrono::seconds(kPeriodSeconds), [this] { return stopping_; })) {
      SampleAll(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
      return;
    }
  }
}

void MemoryWatch::SampleAll(double seconds) {
  for (Series& series : series_) {
    series.samples.push_back({seconds, ResidentKilobytes(series.process.pid)});
  }
}

const MemoryWatch::Sample* MemoryWatch::AfterFirstMinute(const Series& series) {
  for (const Sample& sample : series.samples) {
    if (sample.seconds >= 60) return &sample;
  }
  return series.samples.empty() ? nullptr : &series.samples.back();
}

double MemoryWatch::Growth(const Series& series) {
  const Sample* first = AfterFirstMinute(series);
  if (first == nullptr || first->kilobytes <= 0 || series.samples.back().kilobytes <= 0) {
    return 1e9;  // no figure to compare: not within any bound
  }
  // From 20480 to 21504 KiB gives 0.05. A process that shrank gives a negative figure, which
  // passes any bound of zero or more.
  return static_cast<double>(series.samples.back().kilobytes - first->kilobytes) /
         static_cast<double>(first->kilobytes);
}

bool MemoryWatch::StayedWithin(double allowedGrowth) const {
  std::lock_guard<std::mutex> guard(lock_);
  for (const Series& series : series_) {
    if (Growth(series) > allowedGrowth) return false;
  }
  return true;
}

void MemoryWatch::Print(std::ostream& out) const {
  std::lock_guard<std::mutex> guard(lock_);
  for (const Series& series : series_) {
    const Sample* first = AfterFirstMinute(series);
    if (first == nullptr) continue;
    const Sample& last = series.samples.back();
    if (first->kilobytes < 0 || last.kilobytes < 0) {
      out << "  " << series.process.name << " pid " << series.process.pid
          << " ended during the run\n";
      continue;
    }
    long low = first->kilobytes, high = first->kilobytes;
    for (const Sample& sample : series.samples) {
      if (sample.seconds < first->seconds || sample.kilobytes < 0) continue;
      low = std::min(low, sample.kilobytes);
      high = std::max(high, sample.kilobytes);
    }
    char line[200];
    std::snprintf(line, sizeof line,
                  "  %-8s pid %-7d after %.0f s: %.1f MiB, at the end (%.0f s): %.1f MiB, change "
                  "%+.1f %%; from then on between %.1f and %.1f MiB\n",
                  series.process.name.c_str(), series.process.pid, first->seconds,
                  first->kilobytes / 1024.0, last.seconds, last.kilobytes / 1024.0,
                  100 * Growth(series), low / 1024.0, high / 1024.0);
    out << line;
    out << "           each minute (MiB):";
    double nextMinute = 0;
    for (const Sample& sample : series.samples) {
      // Half a second of tolerance lets a sample at 59.8 s stand for minute one.
      if (sample.seconds + 0.5 < nextMinute) continue;
      std::snprintf(line, sizeof line, " %.1f", sample.kilobytes / 1024.0);
      out << line;
      nextMinute += 60;
    }
    out << "\n";
  }
}

}  // namespace korvana::soak
