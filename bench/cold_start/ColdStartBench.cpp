// Cold start: the client from its start to the ready line, which it prints once the task hall's
// first load has ended and its rows are painted, beside a bare Qt Widgets window of the main
// window's size from its start to its first paint. Both are started afresh every time, in turns
// (the order swapped every turn) after one untimed start of each, and timed by the wall clock from
// the spawn to their line: the time the member waits. The goal is on the ratio of the medians.
//
// Usage: bench_cold_start <client> <bare-window> <api-url> <update-url> [turns, default 15]
//        bench_cold_start --window-size   (prints the main window's width and height, for scripts)
// Environment: COLD_START_CHILD_LOG, a file that takes the programs' error output.
// bench/cold_start/run starts korvana-service and, without a display, Xvfb for it.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/DialogTemplate.h"
#include "res/CKorvanaDlgTemplate.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

constexpr double kGoal = 1.5;
constexpr int kLineTimeoutMs = 30000;

struct Program {
  const char* name;
  std::vector<std::string> argv;
  std::string linePrefix;  // the line that ends the measure
};

struct Start {
  double wallMs = 0;
  double cpuMs = 0;  // the child's user and system time until it was stopped, just after its line
  std::string line;
};

// Reads the child's standard output until a line that starts with `prefix`; false on end of
// output or after the time limit.
bool WaitForLine(int fd, const std::string& prefix, std::string& line) {
  std::string pending;
  const auto deadline = Clock::now() + std::chrono::milliseconds(kLineTimeoutMs);
  while (Clock::now() < deadline) {
    pollfd p{fd, POLLIN, 0};
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (poll(&p, 1, static_cast<int>(std::max<long long>(left, 0))) <= 0) return false;
    char buffer[512];
    const ssize_t got = read(fd, buffer, sizeof buffer);
    if (got <= 0) return false;
    pending.append(buffer, static_cast<std::size_t>(got));
    for (std::size_t end; (end = pending.find('\n')) != std::string::npos;) {
      line = pending.substr(0, end);
      pending.erase(0, end + 1);
      if (line.rfind(prefix, 0) == 0) return true;
    }
  }
  return false;
}

std::optional<Start> Run(const Program& program) {
  int out[2];
  if (pipe(out) != 0) return std::nullopt;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  posix_spawn_file_actions_addclose(&actions, out[1]);
  // What the programs say on their error output goes to the log the run script names.
  if (const char* log = std::getenv("COLD_START_CHILD_LOG")) {
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, log, O_WRONLY | O_CREAT | O_APPEND,
                                     0600);
  }
  std::vector<char*> argv;
  for (const std::string& arg : program.argv) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);

  Start start;
  const auto begin = Clock::now();
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(out[1]);
  if (spawned != 0) {
    close(out[0]);
    std::fprintf(stderr, "cold_start: cannot start %s\n", argv[0]);
    return std::nullopt;
  }
  const bool ready = WaitForLine(out[0], program.linePrefix, start.line);
  start.wallMs = std::chrono::duration<double, std::milli>(Clock::now() - begin).count();
  kill(pid, SIGKILL);
  int status = 0;
  rusage usage{};
  wait4(pid, &status, 0, &usage);
  close(out[0]);
  auto ms = [](const timeval& t) { return double(t.tv_sec) * 1e3 + double(t.tv_usec) / 1e3; };
  start.cpuMs = ms(usage.ru_utime) + ms(usage.ru_stime);
  if (!ready) {
    std::fprintf(stderr, "cold_start: %s printed no \"%s\" line\n", program.name,
                 program.linePrefix.c_str());
    return std::nullopt;
  }
  return start;
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

struct Series {
  std::vector<double> wall;
  std::vector<double> cpu;
};

void PrintSeries(const char* name, const Series& series) {
  std::printf("%-14s wall ms: median %7.1f  min %7.1f  max %7.1f   cpu ms: median %6.1f\n", name,
              Median(series.wall), *std::min_element(series.wall.begin(), series.wall.end()),
              *std::max_element(series.wall.begin(), series.wall.end()), Median(series.cpu));
}

}  // namespace

int main(int argc, char** argv) {
  const int width = ui::DialogUnitsToPixelsX(korvana::kCKorvanaDlgTemplate.cx);
  const int height = ui::DialogUnitsToPixelsY(korvana::kCKorvanaDlgTemplate.cy);
  if (argc == 2 && std::string(argv[1]) == "--window-size") {
    std::printf("%d %d\n", width, height);
    return 0;
  }
  if (argc < 5) {
    std::fprintf(stderr, "usage: %s <client> <bare-window> <api-url> <update-url> [turns]\n",
                 argv[0]);
    return 2;
  }
  const int turns = argc > 5 ? std::max(1, std::atoi(argv[5])) : 15;
  const Program client{
      "client",
      {argv[1], "--api-url", argv[3], "--update-url", argv[4], "--print-when-ready"},
      "korvana: task hall "};
  const Program bare{
      "bare_window", {argv[2], std::to_string(width), std::to_string(height)}, "bare window: "};

  // Untimed: the first start of each brings the programs, libraries and fonts into memory and
  // shows that the client reaches a loaded hall.
  for (const Program* program : {&client, &bare}) {
    std::optional<Start> start = Run(*program);
    if (!start) return 1;
    std::printf("%s: %s\n", program->name, start->line.c_str());
    if (program == &client && start->line.find(" shows ") == std::string::npos) {
      std::fprintf(stderr, "cold_start: the client's hall did not load\n");
      return 1;
    }
  }

  Series clientSeries;
  Series bareSeries;
  for (int turn = 0; turn < turns; ++turn) {
    const bool clientFirst = turn % 2 == 0;
    for (const Program* program :
         clientFirst ? std::vector{&client, &bare} : std::vector{&bare, &client}) {
      std::optional<Start> start = Run(*program);
      if (!start) return 1;
      Series& series = program == &client ? clientSeries : bareSeries;
      series.wall.push_back(start->wallMs);
      series.cpu.push_back(start->cpuMs);
    }
  }

  std::printf("%d turns, window %dx%d\n", turns, width, height);
  PrintSeries("client", clientSeries);
  PrintSeries("bare_window", bareSeries);
  const double ratio = Median(clientSeries.wall) / Median(bareSeries.wall);
  const bool met = ratio <= kGoal;
  std::printf("goal client_to_painted_hall <= %.2f x bare_window_first_paint: %.2f x, %s\n", kGoal,
              ratio, met ? "met" : "missed");
  std::printf("goals: %s\n", met ? "all met" : "missed");
  return 0;
}
