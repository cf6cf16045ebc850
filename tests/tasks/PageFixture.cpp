/*
 * Sets up and clears the process-wide state that page tests share: the Session, the message box
 * responder and the application's main window. Pages are created after OpenMainWindow, which puts
 * their settings in place.
 */
#include "tests/tasks/PageFixture.h"

#include <QTest>

#include "net/TextHelpers.h"
#include "platform/ui/Application.h"
#include "platform/ui/Types.h"
#include "session/Session.h"

namespace korvana::test {

void PageFixture::SetUp() {
  Session::Instance().ResetForTests();
  ui::SetMessageBoxResponder([this](const ui::MessageBoxRequest& request) {
    boxes_.push_back(request);
    main_.Record("box:" + WideToUtf8(request.text));
    if (boxAnswers_.empty()) return ui::kOk;
    int answer = boxAnswers_.front();
    boxAnswers_.erase(boxAnswers_.begin());
    return answer;
  });
}

void PageFixture::TearDown() {
  // The responder from SetUp captures this fixture, so it must be replaced before the fixture is
  // destroyed.
  ui::SetMessageBoxResponder([](const ui::MessageBoxRequest&) { return ui::kOk; });
  ui::Application::SetMainWindow(nullptr);
  Session::Instance().ResetForTests();
}

void PageFixture::OpenMainWindow(const AppSettings& settings) {
  ReplaceSettings(settings);
  main_.CreateModeless(nullptr);
  ui::Application::SetMainWindow(&main_);
}

bool PageFixture::WaitFor(const std::function<bool()>& condition) {
  return QTest::qWaitFor(condition, kPatienceMs);
}

}  // namespace korvana::test
