#pragma once

// Goals that say one measure may take at most so many times another, taken on the same machine
// in the same run. The benchmarks run in turns (every repetition of each, in a random order) so
// that a busy moment of the machine falls on both sides alike, and the ratio is that of their
// medians (of CPU time). After the run each goal is printed with its ratio and whether it was met.

#include <string>
#include <vector>

namespace korvana::bench {

struct RatioGoal {
  std::string measured;  // a benchmark's function name
  std::string floor;     // the one it is held against, at the same arguments
  double atMost;         // the largest ratio of their median times that meets the goal
};

// benchmark::Initialize with the defaults that take the measures in turns put before the
// program's arguments, so that the command line still decides. argc and argv are left with the
// arguments the benchmark library did not take.
void InitializeInTurns(int& argc, char**& argv);

// Runs the benchmarks the command line selects, then prints every goal at every argument both
// sides ran with, and whether it was met. True when all were met. A missed goal is reported, not
// a failure of the program: scripts/bench goes on to the next benchmark.
bool RunAndJudge(const std::vector<RatioGoal>& goals);

}  // namespace korvana::bench
