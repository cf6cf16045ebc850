#include "tests/tasks/PublishFixture.h"

#include <QApplication>
#include <QTest>

#include "net/TextHelpers.h"
#include "platform/ui/Application.h"
#include "session/AppSettings.h"
#include "session/Messages.h"
#include "session/Session.h"

namespace korvana::test {
void PublishFixture::SetUp() {
  PageFixture::SetUp();
  // As the real main window: the hall is shown in place of the publish page and reloads.
  main_.OnHallButton([this] {
    page_.Hide();
    room_.Show();
    room_.Send(UM_REFRESH);
  });
}

void PublishFixture::TearDown() {
  EXPECT_TRUE(WaitUntilDone());
  PageFixture::TearDown();
}

void PublishFixture::OpenPage(const std::string& apiBase) {
  AppSettings settings;
  settings.apiBaseUrl = apiBase;
  OpenMainWindow(settings);
  room_.CreateChild(&main_);
  page_.CreateChild(&main_);
  page_.Show();
  ASSERT_TRUE(QTest::qWaitForWindowActive(main_.Widget()));
  ASSERT_TRUE(WaitFor([this] { return main_.Count("hide") == 1; }));
  main_.Clear();
}

void PublishFixture::Fill(std::u16string_view price, std::u16string_view note) {
  page_.SetText(CDlgTaskEditIds::kPriceField, price);
  page_.SetText(CDlgTaskEditIds::kRequirementField, note);
}

bool PublishFixture::Publish() {
  page_.Click(ui::kOk);
  return WaitUntilDone();
}

bool PublishFixture::WaitUntilDone() {
  return WaitFor([this] {
    // The hall button is posted by the worker before it enables "确定发布" again.
    QApplication::processEvents();
    return page_.IsEnabled(ui::kOk) && main_.Count("show") == main_.Count("hide") &&
           main_.Count("hall") == main_.Count("show");
  });
}

}  // namespace korvana::test
