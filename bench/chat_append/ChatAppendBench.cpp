// 10,000 received messages appended one by one to one chat window, offscreen, each followed by
// the scroll to the end and a paint of the conversation, as the message handler leaves it. The
// conversation must never rebuild its rows: goal, the last thousand appends cost at most 1.5
// times the first thousand.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QWidget>
#include <chrono>
#include <cstdlib>
#include <string>

#include "chat/CDlgChatBox.h"
#include "net/TextHelpers.h"
#include "platform/ui/Application.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/grid/ReportGrid.h"
#include "res/CDlgChatBoxTemplate.h"
#include "session/AppSettings.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kMessages = 10000;
constexpr int kBlock = 1000;

// A window whose detail worker finds no service (nothing listens on port 1), shown and settled.
korvana::CDlgChatBox& OpenWindow() {
  auto* window = new korvana::CDlgChatBox;  // lives on, as chat windows do
  window->SetOtherUser(u"7", u"13912345678");
  window->SetTaskId(u"9");
  window->CreateModeless(nullptr);
  window->ShowRestored();
  QWidget* shop = window->ControlWidget(korvana::CDlgChatBoxIds::kShopLabel);
  while (window->Text(korvana::CDlgChatBoxIds::kShopLabel) == u"***") {
    QApplication::processEvents(QEventLoop::WaitForMoreEvents);
  }
  benchmark::DoNotOptimize(shop);
  return *window;
}

std::u16string MessageText(int n) {
  return u"第 " + korvana::Utf8ToWide(std::to_string(n)) +
         u" 条：好的，我这边已经拍下了，麻烦尽快发货，收到后会给出真实评价。";
}

double Milliseconds(Clock::duration elapsed) {
  return std::chrono::duration<double, std::milli>(elapsed).count();
}

void AppendReceivedMessages(benchmark::State& state) {
  for (auto _ : state) {
    korvana::CDlgChatBox& window = OpenWindow();
    QWidget* grid = window.ControlWidget(korvana::CDlgChatBoxIds::kMessageGrid);
    double first = 0;
    double last = 0;
    Clock::time_point blockStart = Clock::now();
    for (int n = 0; n < kMessages; ++n) {
      window.AppendReceived(u"2024-05-01 10:00:00", MessageText(n));
      QApplication::processEvents();  // the posted scroll to the end
      grid->repaint();
      if ((n + 1) % kBlock == 0) {
        Clock::time_point now = Clock::now();
        if (n + 1 == kBlock) first = Milliseconds(now - blockStart);
        if (n + 1 == kMessages) last = Milliseconds(now - blockStart);
        blockStart = now;
      }
    }
    if (window.Grid(korvana::CDlgChatBoxIds::kMessageGrid).RowCount() != kMessages) {
      state.SkipWithError("rows missing");
    }
    state.counters["first_1000_ms"] = first;
    state.counters["last_1000_ms"] = last;
    state.counters["last_over_first"] = last / first;
    window.Hide();
  }
}

BENCHMARK(AppendReceivedMessages)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  benchmark::Initialize(&argc, argv);
  ui::Application application(argc, argv);
  korvana::AppSettings settings;
  settings.apiBaseUrl = "http://127.0.0.1:1";
  korvana::ReplaceSettings(settings);
  ui::SetMessageBoxResponder([](const ui::MessageBoxRequest&) { return ui::kOk; });
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::_Exit(0);  // the window's workers are never joined, as in the program
}
