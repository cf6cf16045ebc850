// bench_grid_fill: the task hall's refresh — all records removed, one record of eight items (one
// of them the contact button) added per task, the rows populated and the first paint done
// offscreen — against libxml2's parse of the ListTasks answer the tasks would come from.
//
// Goals: 100,000 rows filled and painted faster than the answer is parsed, and the heap growth
// for those rows at most twice the answer's size.

#include <benchmark/benchmark.h>
#include <libxml/parser.h>
#include <malloc.h>

#include <QApplication>
#include <QWidget>
#include <map>
#include <memory>

#include "HallAnswer.h"
#include "platform/ui/grid/ReportGrid.h"
#include "tasks/TaskHallGrid.h"

namespace {

const std::vector<HallTask>& Tasks(int count) {
  static std::map<int, std::vector<HallTask>> cache;
  std::vector<HallTask>& tasks = cache[count];
  if (tasks.empty()) {
    tasks.reserve(count);
    for (int n = 0; n < count; ++n) tasks.push_back(MakeHallTask(n));
  }
  return tasks;
}

// The task hall's page with its grid at the template size (709 x 266 dialog units).
struct HallPage {
  HallPage() {
    window.resize(1064, 432);
    grid = std::make_unique<ui::ReportGrid>(&window);
    grid->Widget()->setGeometry(0, 0, 1064, 432);
    for (const korvana::HallColumnSetting& column : korvana::kHallColumns) {
      int index = grid->AddColumn(ui::GridColumn{column.caption, column.width});
      if (index >= korvana::kFirstHiddenHallColumn) grid->SetColumnVisible(index, false);
    }
    grid->SetAllowColumnSort(false);
    grid->SetAllowColumnReorder(false);
    grid->SetNoItemsText(u"没有相关任务。");
    window.show();
    QApplication::processEvents();
  }

  void Fill(const std::vector<HallTask>& tasks) {
    grid->RemoveAllRecords();
    for (const HallTask& task : tasks) {
      ui::GridRecord record;
      record.reserve(8);
      record.push_back(ui::GridItem::Text(task.ownerUsername));
      record.push_back(ui::GridItem::Text(task.price));
      record.push_back(ui::GridItem::Text(task.note));
      record.push_back(ui::GridItem::Text(task.createTime));
      record.push_back(ui::GridItem::WithButton({u"联系对方", 80, 0, ui::GridColor{255, 0, 0}}));
      record.push_back(ui::GridItem::Text(task.id));
      record.push_back(ui::GridItem::Text(task.userId));
      record.push_back(ui::GridItem::Text(task.ownerQq));
      grid->AddRecord(record);
    }
    grid->Populate();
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
  const std::vector<HallTask>& tasks = Tasks(static_cast<int>(state.range(0)));
  HallPage page;
  for (auto _ : state) {
    page.Fill(tasks);
    page.Paint();
  }
  benchmark::DoNotOptimize(page.grid->RowCount());
  state.counters["rows"] = static_cast<double>(page.grid->RowCount());
}

void BM_ParseListTasksAnswer(benchmark::State& state) {
  const std::string answer = MakeListTasksAnswer(Tasks(static_cast<int>(state.range(0))));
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
  const std::vector<HallTask>& tasks = Tasks(static_cast<int>(state.range(0)));
  const std::size_t answerBytes = MakeListTasksAnswer(tasks).size();
  HallPage page;
  page.Paint();
  double growth = 0;
  for (auto _ : state) {
    state.PauseTiming();
    page.grid->RemoveAllRecords();
    page.Paint();
    std::size_t before = HeapInUse();
    state.ResumeTiming();
    page.Fill(tasks);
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
