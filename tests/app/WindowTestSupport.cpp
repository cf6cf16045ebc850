#include "tests/app/WindowTestSupport.h"

#include <QTimer>
#include <memory>

namespace korvana::test {

void When(std::function<bool()> condition, std::function<void()> step) {
  auto* timer = new QTimer(qApp);
  timer->setInterval(5);
  QObject::connect(timer, &QTimer::timeout,
                   [timer, condition = std::move(condition), step = std::move(step)] {
                     if (!condition()) return;
                     timer->stop();
                     timer->deleteLater();
                     step();
                   });
  timer->start();
}

MessageBoxes::MessageBoxes() {
  ui::SetMessageBoxResponder([this](const ui::MessageBoxRequest& request) {
    shown_.push_back(request);
    if (answers_.empty()) return ui::kOk;
    int answer = answers_.front();
    answers_.erase(answers_.begin());
    return answer;
  });
}

// A real box would wait for a member who is not there, also for boxes that a worker of an
// earlier test raises late.
MessageBoxes::~MessageBoxes() { AnswerBoxesQuietly(); }

void AnswerBoxesQuietly() {
  ui::SetMessageBoxResponder([](const ui::MessageBoxRequest&) { return ui::kOk; });
}

std::vector<std::u16string> MessageBoxes::Texts() const {
  std::vector<std::u16string> texts;
  for (const ui::MessageBoxRequest& request : shown_) texts.push_back(request.text);
  return texts;
}

void ShellTest::SetUp() {
  AnswerBoxesQuietly();
  Session::Instance().ResetForTests();
  SetSettingsForTests(AppSettings{});
}

void ShellTest::TearDown() {
  AnswerBoxesQuietly();
  ui::Application::SetMainWindow(nullptr);
  Session::Instance().ResetForTests();
}

void ShellTest::UseService(const std::string& apiUrl, const std::string& updateUrl) {
  AppSettings settings;
  settings.apiBaseUrl = apiUrl;
  settings.updateBaseUrl = updateUrl;
  // A silent server must not hold a test for long.
  settings.limits.lowSpeedTimeSeconds = 5;
  SetHttpLimits(settings.limits);
  SetSettingsForTests(settings);
}

}  // namespace korvana::test
