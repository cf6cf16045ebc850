#pragma once

// Every request of the soak: how long it took, by request kind, and each status that was not
// the one the load asked for. Requests the load makes to fail on purpose are counted apart.

#include <chrono>
#include <cstddef>
#include <map>
#include <mutex>
#include <ostream>
#include <string>
#include <vector>

namespace korvana::soak {

// What the load expects of one request. A purpose names a request made to fail.
struct Expectation {
  int status = 200;
  const char* purpose = nullptr;
};

class RequestLog {
 public:
  // status -1 stands for a 200 whose answer could not be read.
  void Record(const std::string& kind, const Expectation& expected, int status,
              std::chrono::steady_clock::duration took, double atSeconds);

  std::size_t UnexpectedCount() const;
  std::size_t MissedPurposeCount() const;

  void PrintLatencies(std::ostream& out) const;
  void PrintFailures(std::ostream& out) const;
  void PrintPurposes(std::ostream& out) const;

 private:
  struct Failure {
    std::string kind;
    int expected;
    int status;
    double atSeconds;
  };
  struct Purpose {
    int expected = 0;
    std::size_t made = 0;
    std::map<int, std::size_t> otherStatuses;
  };

  // The first failures in full; the rest only counted.
  static constexpr std::size_t kFailuresListed = 20;

  mutable std::mutex lock_;
  std::map<std::string, std::vector<double>> millisecondsByKind_;
  std::map<std::pair<std::string, int>, std::size_t> failureCounts_;
  std::vector<Failure> firstFailures_;
  std::map<std::string, Purpose> purposes_;
};

}  // namespace korvana::soak
