/*
 * Collects the outcome of each request under one mutex and prints the totals as report tables.
 * Record files the duration under the request's kind, then sends the status down one of two paths:
 * requests made to fail go to purposes_, others are kept only if their status differs from the
 * expected one. The counting and printing methods read those maps. Each public method locks the
 * mutex itself, and it is not recursive, so none may call another.
 */
#include "RequestLog.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace korvana::soak {
namespace {

// The value below which the given share of the sorted values lies (nearest rank).
double Percentile(const std::vector<double>& sorted, double share) {
  if (sorted.empty()) return 0;
  // Ranks count from 1, indexes from 0: of 10 values, share 0.50 gives rank 5, index 4; of 50
  // values, share 0.99 gives 49.5, rounded up to rank 50, the largest.
  const auto rank = static_cast<std::size_t>(std::ceil(share * static_cast<double>(sorted.size())));
  return sorted[std::min(sorted.size() - 1, rank == 0 ? 0 : rank - 1)];
}

std::string StatusText(int status) {
  if (status == -1) return "200 with an unreadable answer";
  if (status == 0) return "no answer (status 0)";
  return std::to_string(status);
}

}  // namespace

void RequestLog::Record(const std::string& kind, const Expectation& expected, int status,
                        std::chrono::steady_clock::duration took, double atSeconds) {
  const double milliseconds = std::chrono::duration<double, std::milli>(took).count();
  std::lock_guard<std::mutex> guard(lock_);
  // Comes before the split below, so requests made to fail count in the latency table too.
  millisecondsByKind_[kind].push_back(milliseconds);
  if (expected.purpose != nullptr) {
    Purpose& purpose = purposes_[kind + ": " + expected.purpose];
    purpose.expected = expected.status;
    ++purpose.made;
    if (status != expected.status) ++purpose.otherStatuses[status];
    // Leaves here even when the status was wrong, so a missed purpose shows up in
    // MissedPurposeCount and not in UnexpectedCount.
    return;
  }
  if (status == expected.status) return;
  ++failureCounts_[{kind, status}];
  // Only the detailed list is capped; the count above goes on growing.
  if (firstFailures_.size() < kFailuresListed) {
    firstFailures_.push_back({kind, expected.status, status, atSeconds});
  }
}

std::size_t RequestLog::UnexpectedCount() const {
  std::lock_guard<std::mutex> guard(lock_);
  std::size_t count = 0;
  for (const auto& [key, n] : failureCounts_) count += n;
  return count;
}

std::size_t RequestLog::MissedPurposeCount() const {
  std::lock_guard<std::mutex> guard(lock_);
  std::size_t count = 0;
  for (const auto& [name, purpose] : purposes_) {
    for (const auto& [status, n] : purpose.otherStatuses) count += n;
  }
  return count;
}

void RequestLog::PrintLatencies(std::ostream& out) const {
  std::lock_guard<std::mutex> guard(lock_);
  char line[160];
  std::snprintf(line, sizeof line, "  %-20s %9s %9s %9s %9s\n", "request", "count", "p50 ms",
                "p99 ms", "max ms");
  out << line;
  for (const auto& [kind, values] : millisecondsByKind_) {
    // Sorts a copy, as the method is const and the log keeps its values in the order they were
    // recorded.
    std::vector<double> sorted = values;
    std::sort(sorted.begin(), sorted.end());
    std::snprintf(line, sizeof line, "  %-20s %9zu %9.1f %9.1f %9.1f\n", kind.c_str(),
                  sorted.size(), Percentile(sorted, 0.50), Percentile(sorted, 0.99), sorted.back());
    // Reading the last value as the maximum needs a non-empty list, which holds because Record
    // creates a kind only while adding a duration to it.
    out << line;
  }
}

void RequestLog::PrintFailures(std::ostream& out) const {
  std::lock_guard<std::mutex> guard(lock_);
  if (failureCounts_.empty()) {
    out << "  none\n";
    return;
  }
  for (const auto& [key, count] : failureCounts_) {
    out << "  " << key.first << ": " << StatusText(key.second) << " x" << count << "\n";
  }
  out << "  first of them:\n";
  for (const Failure& failure : firstFailures_) {
    char line[160];
    std::snprintf(line, sizeof line, "    at %7.1f s  %-20s expected %d, got %s\n",
                  failure.atSeconds, failure.kind.c_str(), failure.expected,
                  StatusText(failure.status).c_str());
    out << line;
  }
}

void RequestLog::PrintPurposes(std::ostream& out) const {
  std::lock_guard<std::mutex> guard(lock_);
  if (purposes_.empty()) out << "  none were made\n";
  for (const auto& [name, purpose] : purposes_) {
    out << "  " << name << ": " << purpose.made << " made, expected " << purpose.expected;
    if (purpose.otherStatuses.empty()) {
      out << ", every one got it\n";
      continue;
    }
    out << ", but got";
    for (const auto& [status, n] : purpose.otherStatuses) {
      out << " " << StatusText(status) << " x" << n;
    }
    out << "\n";
  }
}

}  // namespace korvana::soak
