// The client logged in and left alone: the main window with its task hall, the online poller and
// the message poller running against a service that has nothing new for it. Measures the CPU
// time the process takes and how its resident memory moves. Goals: at most 0.5 % of one core
// over the idle period, and resident memory at its end within 1 MiB of that after 10 seconds.
//
// Usage: bench_idle_client <api-url> [idle seconds, default 60]. bench/idle_client/run starts
// korvana-service with its demo members for it.

#include <sys/resource.h>

#include <QCoreApplication>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>

#include "app/CKorvanaDlg.h"
#include "net/AnswerReaders.h"
#include "net/Http.h"
#include "net/ServiceApi.h"
#include "platform/ui/Application.h"
#include "platform/ui/MessageBox.h"
#include "session/AppSettings.h"
#include "session/Messages.h"
#include "session/Session.h"

namespace {

constexpr int kEarlySample = 10;  // seconds into the idle period
constexpr double kCpuGoalPercent = 0.5;
constexpr long kRssGoalKiB = 1024;

double ProcessCpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

long ResidentKiB() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
  }
  return -1;
}

// What the login worker does: log in a demo member, fill the session, start the message poller.
bool LogIn(korvana::CKorvanaDlg& window, const std::string& apiBase) {
  std::string answer;
  if (korvana::Perform(korvana::api::LogIn(apiBase, u"13800138001", u"demo1234"), answer) != 200) {
    return false;
  }
  std::optional<korvana::LoginAnswer> login = korvana::ReadLoginAnswer(answer);
  if (!login || login->token.empty()) return false;
  korvana::Session::Instance().SetLogin(login->token, login->id, u"13800138001");
  window.Send(korvana::UM_START_MESSAGE_POLL);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s <api-url> [idle seconds]\n", argv[0]);
    return 2;
  }
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  const std::string apiBase = argv[1];
  const int idleSeconds = argc > 2 ? std::atoi(argv[2]) : 60;
  korvana::HttpGlobalInit();
  ui::Application application(argc, argv);
  korvana::AppSettings settings;
  settings.apiBaseUrl = apiBase;
  korvana::ReplaceSettings(settings);
  ui::SetMessageBoxResponder([](const ui::MessageBoxRequest& request) {
    std::fprintf(stderr, "idle_client: unexpected message box\n");
    (void)request;
    return ui::kOk;
  });

  auto* window = new korvana::CKorvanaDlg;  // lives until the process ends, as in the program
  ui::Application::SetMainWindow(window);
  window->CreateModeless(nullptr);
  window->Show();
  while (window->Room().FirstLoadOutcome() == korvana::CDlgRoom::FirstLoad::kRunning) {
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  }
  if (!LogIn(*window, apiBase)) {
    std::fprintf(stderr, "idle_client: the demo member could not log in at %s\n", apiBase.c_str());
    std::_Exit(1);
  }

  const double cpuAtStart = ProcessCpuSeconds();
  long earlyKiB = 0;
  QTimer::singleShot(kEarlySample * 1000, [&] { earlyKiB = ResidentKiB(); });
  QTimer::singleShot(idleSeconds * 1000, [&] {
    const double cpuPercent = (ProcessCpuSeconds() - cpuAtStart) / idleSeconds * 100.0;
    const long lateKiB = ResidentKiB();
    const long growthKiB = lateKiB - earlyKiB;
    const bool met = cpuPercent <= kCpuGoalPercent && std::labs(growthKiB) <= kRssGoalKiB;
    std::printf("idle_client: %d s idle, CPU %.3f %% of one core (goal <= %.1f %%)\n", idleSeconds,
                cpuPercent, kCpuGoalPercent);
    std::printf(
        "idle_client: resident %ld KiB after %d s, %ld KiB after %d s, change %ld KiB "
        "(goal within %ld KiB)\n",
        earlyKiB, kEarlySample, lateKiB, idleSeconds, growthKiB, kRssGoalKiB);
    std::printf("idle_client: goal %s\n", met ? "met" : "missed");
    std::fflush(nullptr);
    std::_Exit(met ? 0 : 1);  // the pollers are never joined, as in the program
  });
  return QCoreApplication::exec();
}
