// From a ListTaskItems answer of many items to a painted task management page: parse, records,
// grid rows and the first paint of the page, offscreen. Beside it the bare libxml2 parse
// (xmlReadMemory with the options the client parsed with through a tree, then xmlFreeDoc) of the
// same bytes. Goal: at most 1.2 times the bare parse.

#include <benchmark/benchmark.h>
#include <libxml/parser.h>

#include <QApplication>
#include <QPixmap>
#include <QWidget>
#include <cstdlib>
#include <map>
#include <string>

#include "bench/goals/RatioGoals.h"
#include "net/AnswerReaders.h"
#include "platform/ui/Application.h"
#include "platform/ui/Window.h"
#include "platform/ui/grid/ReportGrid.h"
#include "res/CDlgTaskListTemplate.h"
#include "tasks/CDlgTaskList.h"
#include "tasks/TaskListGrid.h"

namespace {

// Items as the service writes them: Chinese requirement texts, price lists, all three states, no
// text between the records.
std::string ListTaskItemsAnswer(int count) {
  std::string xml = "<?xml version=\"1.0\" encoding=\"utf-8\"?><TaskItems>";
  xml.reserve(static_cast<std::size_t>(count) * 420);
  for (int i = 0; i < count; ++i) {
    std::string id = std::to_string(count - i);
    xml += "<TaskItem><Id>" + id + "</Id><Note>店铺新品上架，需要" + id +
           "款新品拍摄白底主图和细节图，每款八张，可寄样品。</Note><Status>" +
           std::to_string(i % 3) + "</Status><Price>99," + std::to_string(100 + i % 900) +
           ",208</Price><View_CreateTime>2024-05-01 10:" + std::to_string(10 + i % 50) +
           ":00</View_CreateTime><View_TaskOwnerUsername>138" + std::to_string(10000000 + i) +
           "</View_TaskOwnerUsername><View_TaskId>" + std::to_string(50000 + i) +
           "</View_TaskId><View_TaskOwnerId>" + std::to_string(1 + i % 97) +
           "</View_TaskOwnerId></TaskItem>";
  }
  xml += "</TaskItems>";
  return xml;
}

const std::string& Answer(int count) {
  static std::map<int, std::string> answers;
  auto found = answers.find(count);
  if (found == answers.end()) found = answers.emplace(count, ListTaskItemsAnswer(count)).first;
  return found->second;
}

void BareParse(benchmark::State& state) {
  const std::string& bytes = Answer(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    xmlDoc* doc = xmlReadMemory(bytes.data(), static_cast<int>(bytes.size()), nullptr, "utf-8",
                                XML_PARSE_RECOVER | XML_PARSE_NONET | XML_PARSE_COMPACT);
    benchmark::DoNotOptimize(doc);
    xmlFreeDoc(doc);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes.size()));
}

// The page, shown at its template size inside a window of the same size, as a member sees it.
// It loads nothing by itself.
class TaskList {
 public:
  TaskList() {
    frame_.CreateModeless(nullptr);
    page_.CreateChild(&frame_);
    frame_.Show();
    page_.Show();
    QApplication::processEvents();
  }

  ui::ReportGrid& Grid() { return page_.Grid(korvana::CDlgTaskListIds::kGrid); }
  QPixmap Paint() {
    QApplication::processEvents();  // the grid's pending layout
    return page_.Widget()->grab();
  }

 private:
  static constexpr ui::DialogTemplate kFrame = {0, u"Korvana", 723, 343, ui::ds::Popup, {}};
  ui::Window frame_{kFrame};
  korvana::CDlgTaskList page_;
};

TaskList* taskList = nullptr;

void AnswerToPaintedTaskList(benchmark::State& state) {
  const std::string& bytes = Answer(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    if (!korvana::FillTaskListGrid(taskList->Grid(), bytes)) state.SkipWithError("no list");
    benchmark::DoNotOptimize(taskList->Paint());
  }
  state.counters["rows"] = taskList->Grid().RowCount();
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes.size()));
}

// The steps on their own, to see where the time goes.
void ReadRecords(benchmark::State& state) {
  const std::string& bytes = Answer(static_cast<int>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(korvana::ReadTaskItemList(bytes));
}

void AnswerToGridRows(benchmark::State& state) {
  const std::string& bytes = Answer(static_cast<int>(state.range(0)));
  for (auto _ : state) korvana::FillTaskListGrid(taskList->Grid(), bytes);
}

BENCHMARK(BareParse)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(ReadRecords)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(AnswerToGridRows)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(AnswerToPaintedTaskList)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  korvana::bench::InitializeInTurns(argc, argv);
  ui::Application application(argc, argv);
  TaskList page;
  taskList = &page;
  korvana::bench::RunAndJudge({{"AnswerToPaintedTaskList", "BareParse", 1.2}});
  benchmark::Shutdown();
  taskList = nullptr;
  return 0;
}
