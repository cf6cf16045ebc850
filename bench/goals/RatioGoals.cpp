#include "bench/goals/RatioGoals.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <utility>

namespace korvana::bench {
namespace {

// Prints as the console does, and keeps the median CPU time of every benchmark, in seconds, by
// function name and arguments. CPU time, not wall time: the work measured runs on one thread, and
// on a machine shared with other work the wall clock mostly measures the neighbours.
class MedianKeeper : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.run_type != Run::RT_Aggregate || run.aggregate_name != "median") continue;
      const double seconds =
          run.GetAdjustedCPUTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
      medians[run.run_name.function_name][run.run_name.args] = seconds;
    }
    ConsoleReporter::ReportRuns(runs);
  }

  std::map<std::string, std::map<std::string, double>> medians;
};

bool Judge(const RatioGoal& goal, const MedianKeeper& keeper) {
  const auto measured = keeper.medians.find(goal.measured);
  const auto floor = keeper.medians.find(goal.floor);
  if (measured == keeper.medians.end() || floor == keeper.medians.end()) return true;
  bool met = true;
  for (const auto& [args, seconds] : measured->second) {
    const auto base = floor->second.find(args);
    if (base == floor->second.end() || base->second <= 0) continue;
    const double ratio = seconds / base->second;
    met = met && ratio <= goal.atMost;
    std::printf("goal %s/%s <= %.2f x %s: %.2f x, %s\n", goal.measured.c_str(), args.c_str(),
                goal.atMost, goal.floor.c_str(), ratio, ratio <= goal.atMost ? "met" : "missed");
  }
  return met;
}

}  // namespace

void InitializeInTurns(int& argc, char**& argv) {
  static char repetitions[] = "--benchmark_repetitions=9";
  static char interleaving[] = "--benchmark_enable_random_interleaving=true";
  static char aggregatesOnly[] = "--benchmark_display_aggregates_only=true";
  static std::vector<char*> args;
  args = {argv[0], repetitions, interleaving, aggregatesOnly};
  args.insert(args.end(), argv + 1, argv + argc);
  args.push_back(nullptr);
  argc = static_cast<int>(args.size()) - 1;
  argv = args.data();
  benchmark::Initialize(&argc, argv);
}

bool RunAndJudge(const std::vector<RatioGoal>& goals) {
  MedianKeeper keeper;
  benchmark::RunSpecifiedBenchmarks(&keeper);
  std::fflush(stdout);
  bool met = true;
  for (const RatioGoal& goal : goals) met = Judge(goal, keeper) && met;
  std::printf("goals: %s\n", met ? "all met" : "missed");
  return met;
}

}  // namespace korvana::bench
