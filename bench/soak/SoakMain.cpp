// bench_soak: many simulated members against a running korvana-service for a set time, then a
// report: chat messages delivered exactly once, requests that failed (apart from those made to
// fail), p99 latency per request, and how the watched processes' resident memory moved after
// the first minute. Exit status 0 when every goal was met. bench/soak/run starts everything.

#include <chrono>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <thread>
#include <vector>

#include "MemoryWatch.h"
#include "SimulatedMember.h"
#include "SoakMarket.h"
#include "SoakOptions.h"
#include "net/Http.h"

namespace {

using namespace korvana::soak;
using namespace std::chrono_literals;

// Resident memory at the end may be this much above the first minute's.
constexpr double kAllowedGrowth = 0.10;

void ReportProgress(SoakMarket& market, const SoakOptions& options) {
  std::cout << "soak: " << static_cast<int>(market.Seconds()) << " s, "
            << market.Log().UnexpectedCount() << " unexpected failures so far";
  for (const WatchedProcess& process : options.watched) {
    std::cout << ", " << process.name << " " << ResidentKilobytes(process.pid) / 1024 << " MiB";
  }
  std::cout << std::endl;
}

// Until the time is up, with a line each minute.
void RunLoad(SoakMarket& market, const SoakOptions& options) {
  const auto start = std::chrono::steady_clock::now();
  const auto end = start + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                               std::chrono::duration<double>(options.minutes * 60));
  auto nextReport = start + 60s;
  while (std::chrono::steady_clock::now() < end) {
    std::this_thread::sleep_until(std::min(end, nextReport));
    if (std::chrono::steady_clock::now() >= nextReport) {
      ReportProgress(market, options);
      nextReport += 60s;
    }
  }
  market.StopSending();
}

// Waits for every member to stop sending, then for the messages on their way, at most the
// drain time.
void Drain(SoakMarket& market, const SoakOptions& options) {
  while (market.StillSending() > 0) std::this_thread::sleep_for(100ms);
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(options.drainSeconds);
  while (market.Ledger().Outstanding() > 0 && std::chrono::steady_clock::now() < until) {
    std::this_thread::sleep_for(200ms);
  }
  // One more poll round, so that a duplicate behind the last message would show too.
  std::this_thread::sleep_for(5s);
  market.SetDrained();
}

bool Report(SoakMarket& market, const MemoryWatch& memory) {
  std::ostream& out = std::cout;
  const bool delivered = market.Ledger().AllDeliveredOnce();
  const bool noFailures = market.Log().UnexpectedCount() == 0;
  const bool purposesMet = market.Log().MissedPurposeCount() == 0;
  const bool memoryFlat = memory.StayedWithin(kAllowedGrowth);
  out << "\nChat between simulated members:\n";
  market.Ledger().Print(out);
  out << "\nRequests that failed (other than those made to fail):\n";
  market.Log().PrintFailures(out);
  out << "\nRequests made to fail on purpose:\n";
  market.Log().PrintPurposes(out);
  out << "\nLatency per request (every request of the run):\n";
  market.Log().PrintLatencies(out);
  out << "\nResident memory (goal: at the end within " << kAllowedGrowth * 100
      << " % of the value after the first minute):\n";
  memory.Print(out);
  out << "\nsoak: chat delivered exactly once: " << (delivered ? "yes" : "NO")
      << "; unexpected failures: " << (noFailures ? "none" : "SOME")
      << "; failures on purpose as expected: " << (purposesMet ? "yes" : "NO")
      << "; memory within bounds: " << (memoryFlat ? "yes" : "NO") << std::endl;
  return delivered && noFailures && purposesMet && memoryFlat;
}

}  // namespace

int main(int argc, char** argv) {
  const auto options = ParseSoakOptions(argc, argv);
  if (!options) return 2;
  korvana::HttpGlobalInit();
  SoakMarket market(*options);
  if (!market.FindMemberWithoutChat()) {
    std::cout << "soak: no demo member without chat found; that mistake is left out" << std::endl;
  }
  // After the search: the demo tasks leave the hall once it is full.
  if (!market.SeedHall(options->seedTasks)) {
    std::cerr << "soak: the hall could not be filled before the load" << std::endl;
    return EXIT_FAILURE;
  }
  MemoryWatch memory(options->watched);
  memory.Start();
  std::cout << "soak: " << options->members << " members for " << options->minutes
            << " minutes against " << options->apiBase << std::endl;
  std::vector<std::unique_ptr<SimulatedMember>> members;
  std::vector<std::thread> threads;
  for (int i = 0; i < options->members; ++i) {
    members.push_back(std::make_unique<SimulatedMember>(market, i));
    threads.emplace_back([member = members.back().get()] { member->Run(); });
  }
  RunLoad(market, *options);
  Drain(market, *options);
  for (std::thread& thread : threads) thread.join();
  memory.Stop();
  return Report(market, memory) ? EXIT_SUCCESS : EXIT_FAILURE;
}
