// From a ListTasks answer of many tasks to a painted task hall: parse, records, grid rows and the
// first paint of the page, offscreen. Beside it the bare libxml2 parse (xmlReadMemory with the
// options the client parsed with through a tree, then xmlFreeDoc) of the same bytes. Goal: at
// most 1.2 times the bare parse.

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
#include "platform/ui/MessageBox.h"
#include "platform/ui/Window.h"
#include "platform/ui/grid/ReportGrid.h"
#include "res/CDlgRoomTemplate.h"
#include "session/AppSettings.h"
#include "tasks/CDlgRoom.h"
#include "tasks/TaskHallGrid.h"

namespace {

// Tasks as the service writes them: Chinese requirement texts, price lists, no text between
// the records.
std::string ListTasksAnswer(int count) {
  std::string xml = "<?xml version=\"1.0\" encoding=\"utf-8\"?><Tasks>";
  xml.reserve(static_cast<std::size_t>(count) * 420);
  for (int i = 0; i < count; ++i) {
    std::string id = std::to_string(count - i);
    xml += "<Task><Id>" + id +
           "</Id><View_CreateTime>2024-05-01 10:" + std::to_string(10 + i % 50) +
           ":00</View_CreateTime><Note>店铺新品上架，需要" + id +
           "款新品拍摄白底主图和细节图，每款八张，可寄样品。</Note><Price>99," +
           std::to_string(100 + i % 900) + ",208</Price><View_OwnerUsername>138" +
           std::to_string(10000000 + i) + "</View_OwnerUsername><View_UserId>" +
           (i % 7 == 0 ? std::string("0") : id) + "</View_UserId><OwnerQQ>" +
           std::to_string(20000000 + i) + "</OwnerQQ></Task>";
  }
  xml += "</Tasks>";
  return xml;
}

const std::string& Answer(int count) {
  static std::map<int, std::string> answers;
  auto found = answers.find(count);
  if (found == answers.end()) found = answers.emplace(count, ListTasksAnswer(count)).first;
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

// The page, shown at its template size inside a window of the same size, as a member
// sees it. Its own first load goes nowhere (no service) and its error box is answered at once.
class Hall {
 public:
  Hall() {
    korvana::AppSettings settings;
    settings.apiBaseUrl = "http://127.0.0.1:1";
    korvana::ReplaceSettings(settings);
    ui::SetMessageBoxResponder([this](const ui::MessageBoxRequest&) {
      firstLoadOver_ = true;
      return ui::kOk;
    });
    frame_.CreateModeless(nullptr);
    room_.CreateChild(&frame_);
    frame_.Show();
    room_.Show();
    while (!firstLoadOver_) QApplication::processEvents(QEventLoop::WaitForMoreEvents);
    room_.Click(korvana::CDlgRoomIds::kAutoRefreshBox);  // no reloads in the middle of a run
    QApplication::processEvents();
  }

  ui::ReportGrid& Grid() { return room_.Grid(korvana::CDlgRoomIds::kGrid); }
  QPixmap Paint() {
    QApplication::processEvents();  // the grid's pending layout
    return room_.Widget()->grab();
  }

 private:
  static constexpr ui::DialogTemplate kFrame = {0, u"Korvana", 723, 343, ui::ds::Popup, {}};
  ui::Window frame_{kFrame};
  korvana::CDlgRoom room_;
  bool firstLoadOver_ = false;
};

Hall* hall = nullptr;

void AnswerToPaintedHall(benchmark::State& state) {
  const std::string& bytes = Answer(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    if (!korvana::FillTaskHallGrid(hall->Grid(), bytes)) state.SkipWithError("no list");
    benchmark::DoNotOptimize(hall->Paint());
  }
  state.counters["rows"] = hall->Grid().RowCount();
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes.size()));
}

// The steps on their own, to see where the time goes.
void ReadRecords(benchmark::State& state) {
  const std::string& bytes = Answer(static_cast<int>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(korvana::ReadTaskList(bytes));
}

void AnswerToGridRows(benchmark::State& state) {
  const std::string& bytes = Answer(static_cast<int>(state.range(0)));
  for (auto _ : state) korvana::FillTaskHallGrid(hall->Grid(), bytes);
}

BENCHMARK(BareParse)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(ReadRecords)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(AnswerToGridRows)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(AnswerToPaintedHall)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  korvana::bench::InitializeInTurns(argc, argv);
  ui::Application application(argc, argv);
  Hall page;
  hall = &page;
  korvana::bench::RunAndJudge({{"AnswerToPaintedHall", "BareParse", 1.2}});
  benchmark::Shutdown();
  hall = nullptr;
  return 0;
}
