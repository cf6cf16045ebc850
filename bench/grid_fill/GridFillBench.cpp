// bench_grid_fill: the task hall's refresh as the page does it (FillTaskHallGrid: the ListTasks
// answer read into records, all rows removed, one record of eight items, one of them the contact
// button, added per task, the rows populated) and the first paint done offscreen; beside it
// reading the records alone, and libxml2's parse of the same answer.
//
// Goals: for 100,000 rows the grid's share (the refresh less reading the records) takes less
// time than libxml2 takes to parse the answer, and the heap growth for those rows is at most
// twice the answer's size.

#include <benchmark/benchmark.h>
#include <libxml/parser.h>
#include <malloc.h>

#include <QApplication>
#include <QWidget>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "HallAnswer.h"
#include "net/AnswerReaders.h"
#include "platform/ui/grid/ReportGrid.h"
#include "tasks/TaskHallGrid.h"

namespace {

const std::string& Answer(int count) {
  static std::map<int, std::string> cache;
  std::string& answer = cache[count];
  if (answer.empty()) {
    std::vector<HallTask> tasks;
    tasks.reserve(count);
    for (int n = 0; n < count; ++n) tasks.push_back(MakeHallTask(n));
    answer = MakeListTasksAnswer(tasks);
  }
  return answer;
}

// The task hall's grid, set up as the page sets it up, at the template size (709 x 266 dialog
// units).
struct HallPage {
  HallPage() {
    window.resize(1064, 432);
    grid = std::make_unique<ui::ReportGrid>(&window);
    grid->Widget()->setGeometry(0, 0, 1064, 432);
    korvana::SetUpTaskHallGrid(*grid);
    window.show();
    QApplication::processEvents();
  }

  void Fill(const std::string& answer, benchmark::State& state) {
    if (!korvana::FillTaskHallGrid(*grid, answer)) state.SkipWithError("no list");
  }

  // The first paint after the fill, done now rather than whenever the event loop gets to it.
  void Paint() { window.repaint(); }

  QWidget window;
  std::unique_ptr<ui::ReportGrid> grid;
};

// Bytes handed out by malloc, from its arenas and as separate mappings (large vectors).
std::size_t HeapInUse() {
  malloc_trim(0);
  struct mallinfo2 info = mallinfo2();
  return info.uordblks + info.hblkhd;
}

void BM_GridFillAndPaint(benchmark::State& state) {
  const std::string& answer = Answer(static_cast<int>(state.range(0)));
  HallPage page;
  for (auto _ : state) {
    page.Fill(answer, state);
    page.Paint();
  }
  benchmark::DoNotOptimize(page.grid->RowCount());
  state.counters["rows"] = static_cast<double>(page.grid->RowCount());
}

// The records alone, the part of the refresh that is not the grid's.
void BM_ReadTaskList(benchmark::State& state) {
  const std::string& answer = Answer(static_cast<int>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(korvana::ReadTaskList(answer));
}

void BM_ParseListTasksAnswer(benchmark::State& state) {
  const std::string& answer = Answer(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    xmlDocPtr doc = xmlReadMemory(answer.data(), static_cast<int>(answer.size()), nullptr, "utf-8",
                                  XML_PARSE_RECOVER | XML_PARSE_NONET);
    benchmark::DoNotOptimize(doc);
    xmlFreeDoc(doc);
  }
  state.counters["answer_bytes"] = static_cast<double>(answer.size());
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * answer.size()));
}

// Heap growth for the rows: what the filled grid holds beyond the empty one.
void BM_GridMemory(benchmark::State& state) {
  const std::string& answer = Answer(static_cast<int>(state.range(0)));
  const std::size_t answerBytes = answer.size();
  HallPage page;
  page.Paint();
  double growth = 0;
  for (auto _ : state) {
    state.PauseTiming();
    page.grid->RemoveAllRecords();
    page.Paint();
    std::size_t before = HeapInUse();
    state.ResumeTiming();
    page.Fill(answer, state);
    page.Paint();
    state.PauseTiming();
    growth = static_cast<double>(HeapInUse() - before);
    state.ResumeTiming();
  }
  state.counters["heap_growth_bytes"] = growth;
  state.counters["answer_bytes"] = static_cast<double>(answerBytes);
  state.counters["growth_per_answer_byte"] = growth / static_cast<double>(answerBytes);
}

BENCHMARK(BM_GridFillAndPaint)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadTaskList)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParseListTasksAnswer)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GridMemory)->Arg(10000)->Arg(100000)->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  xmlInitParser();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  xmlCleanupParser();
  return 0;
}
