#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <QTimer>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "app/CDlgCheckVersion.h"
#include "app/CKorvanaApp.h"
#include "app/CKorvanaDlg.h"
#include "net/Http.h"
#include "net/TextHelpers.h"
#include "platform/ui/grid/ReportGrid.h"
#include "res/CDlgRoomTemplate.h"
#include "tests/fixtures/InProcessService.h"
#include "tests/fixtures/ScriptedHttpServer.h"
#include "tests/fixtures/ServerFault.h"
#include "tests/fixtures/TempFolders.h"
#include "tests/fixtures/WindowTestSupport.h"

namespace korvana::test {
namespace {

constexpr std::u16string_view kServerDown = u"访问更新服务器失败，请稍后重试。";
constexpr std::u16string_view kUpdateQuestion =
    u"检测到新版本，软件必须更新才能继续使用，点击确定继续。";
constexpr std::u16string_view kUpdaterFailed = u"启动自动更新程序失败，请尝试手动更新。";

std::string VersionDocument(const std::string& inner) {
  return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<Version>" + inner + "</Version>\n";
}

std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

class VersionCheck : public ShellTest {
 protected:
  void TearDown() override {
    CDlgCheckVersion::SetUpdaterPathForTests({});
    ShellTest::TearDown();
  }

  // Kept until the test ends: its worker may still post after the end code is known.
  int RunCheck() {
    dialog_ = &TestScope::Keep<CDlgCheckVersion>();
    return dialog_->RunModal();
  }

  // Before the main window exists, every box of the check belongs to the check dialog.
  void ExpectOwnedByTheCheck(const MessageBoxes& boxes) {
    for (const ui::MessageBoxRequest& box : boxes.Shown()) {
      EXPECT_EQ(box.raisedBy, dialog_) << "box: " << WideToUtf8(box.text);
    }
  }

  // The stand-in updater beside the test program records its starts here.
  std::filesystem::path UseMarker(const char* tag) {
    if (marker_.empty()) marker_ = MakeTempFolder("korvana-updater") / "started";
    setenv("KORVANA_STAND_IN_MARKER", marker_.c_str(), 1);
    setenv("KORVANA_STAND_IN_TAG", tag, 1);
    return marker_;
  }

  std::filesystem::path marker_;
  CDlgCheckVersion* dialog_ = nullptr;
};

struct PublishedCase {
  const char* name;
  std::string document;
  int expected;
};

void PrintTo(const PublishedCase& c, std::ostream* out) { *out << c.name; }

class PublishedVersion : public VersionCheck,
                         public ::testing::WithParamInterface<PublishedCase> {};

// The program's own file version is 1.0.0.5. The texts are compared whole, not as numbers.
TEST_P(PublishedVersion, DecidesTheEndCode) {
  const PublishedCase& c = GetParam();
  InProcessService service(Publishing(c.document));
  UseService(service.ApiUrl(), service.UpdateUrl());
  MessageBoxes boxes;
  boxes.AnswerNext(ui::kCancel);

  EXPECT_EQ(RunCheck(), c.expected);
  if (c.expected == CDlgCheckVersion::kVersionEqual) {
    EXPECT_TRUE(boxes.Shown().empty());
  } else {
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_EQ(boxes.Shown()[0].text, kUpdateQuestion);
    EXPECT_EQ(boxes.Shown()[0].caption, u"自动更新");
    EXPECT_EQ(boxes.Shown()[0].buttons, ui::MessageBoxButtons::OkCancel);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Versions, PublishedVersion,
    ::testing::Values(PublishedCase{"same", VersionDocument("1.0.0.5"), 0},
                      PublishedCase{"root_name_not_looked_at", "<anything>1.0.0.5</anything>", 0},
                      PublishedCase{"nested_texts_joined", VersionDocument("1.0.<b>0</b>.5"), 0},
                      PublishedCase{"newer", VersionDocument("1.0.0.6"), 1},
                      PublishedCase{"older", VersionDocument("1.0.0.4"), 1},
                      PublishedCase{"leading_zero", VersionDocument("1.0.0.05"), 1},
                      PublishedCase{"trailing_newline", VersionDocument("1.0.0.5\n"), 1},
                      PublishedCase{"leading_space", VersionDocument(" 1.0.0.5"), 1},
                      PublishedCase{"not_xml", "1.0.0.5", 1}, PublishedCase{"empty", "", 1}),
    [](const ::testing::TestParamInfo<PublishedCase>& info) {
      return std::string(info.param.name);
    });

TEST_F(VersionCheck, TheServiceBuiltInVersionIsThisBuild) {
  InProcessService service;
  UseService(service.ApiUrl(), service.UpdateUrl());
  MessageBoxes boxes;
  EXPECT_EQ(RunCheck(), CDlgCheckVersion::kVersionEqual);
  EXPECT_TRUE(boxes.Shown().empty());
}

TEST_F(VersionCheck, OkStartsTheUpdaterBesideTheProgramAndCancelDoesNot) {
  InProcessService service(Publishing(VersionDocument("1.0.0.6")));
  UseService(service.ApiUrl(), service.UpdateUrl());
  MessageBoxes boxes;

  std::filesystem::path marker = UseMarker("after-cancel");
  boxes.AnswerNext(ui::kCancel);
  EXPECT_EQ(RunCheck(), CDlgCheckVersion::kVersionDiffers);

  UseMarker("after-ok");
  boxes.AnswerNext(ui::kOk);
  EXPECT_EQ(RunCheck(), CDlgCheckVersion::kVersionDiffers);
  ASSERT_TRUE(WaitFor([&] { return ReadFile(marker).find("after-ok") != std::string::npos; }));
  // Started earlier, the Cancel run's updater would have written first.
  EXPECT_EQ(ReadFile(marker), "after-ok\n");
  EXPECT_EQ(boxes.Texts(), (std::vector<std::u16string>{std::u16string(kUpdateQuestion),
                                                        std::u16string(kUpdateQuestion)}));
}

TEST_F(VersionCheck, AnUpdaterThatCannotStartIsReported) {
  InProcessService service(Publishing(VersionDocument("2.0.0.0")));
  UseService(service.ApiUrl(), service.UpdateUrl());
  CDlgCheckVersion::SetUpdaterPathForTests(MakeTempFolder("korvana-none") / "korvana-updater");
  MessageBoxes boxes;
  boxes.AnswerNext(ui::kOk);

  EXPECT_EQ(RunCheck(), CDlgCheckVersion::kVersionDiffers);
  ASSERT_EQ(boxes.Shown().size(), 2u);
  EXPECT_EQ(boxes.Shown()[1].text, kUpdaterFailed);
  EXPECT_EQ(boxes.Shown()[1].caption, u"Korvana");
  EXPECT_EQ(boxes.Shown()[1].buttons, ui::MessageBoxButtons::Ok);
  ExpectOwnedByTheCheck(boxes);
}

struct FailureCase {
  const char* name;
  ScriptedReply reply;
};

void PrintTo(const FailureCase& c, std::ostream* out) { *out << c.name; }

class UpdateServerFailure : public VersionCheck,
                            public ::testing::WithParamInterface<FailureCase> {};

TEST_P(UpdateServerFailure, IsReportedAndEndsWithTwo) {
  ScriptedHttpServer server;
  server.SetDefaultReply(GetParam().reply);
  UseService(server.BaseUrl(), server.BaseUrl());
  MessageBoxes boxes;

  EXPECT_EQ(RunCheck(), CDlgCheckVersion::kUpdateServerDown);
  ASSERT_EQ(boxes.Shown().size(), 1u);
  EXPECT_EQ(boxes.Shown()[0].text, kServerDown);
  EXPECT_EQ(boxes.Shown()[0].caption, u"Korvana");
  EXPECT_EQ(boxes.Shown()[0].icon, ui::MessageBoxIcon::Exclamation);
  ASSERT_FALSE(server.Requests().empty());
  EXPECT_EQ(server.Requests()[0].target, "/version.xml");
  // Raised by the check's worker, still owned by the check dialog.
  ExpectOwnedByTheCheck(boxes);
}

INSTANTIATE_TEST_SUITE_P(
    Replies, UpdateServerFailure,
    ::testing::Values(FailureCase{"status_500",
                                  ScriptedReply::Status(500, VersionDocument("1.0.0.5"))},
                      FailureCase{"status_404", ScriptedReply::Status(404)},
                      FailureCase{"dropped", ScriptedReply::Close()},
                      FailureCase{"cut_short", ScriptedReply::Truncated(200, "<Version>1.0", 40)}),
    [](const ::testing::TestParamInfo<FailureCase>& info) { return std::string(info.param.name); });

TEST_F(VersionCheck, AnUnreachableUpdateServerEndsWithTwo) {
  std::string url;
  {
    ScriptedHttpServer server;
    url = server.BaseUrl();
  }  // nothing listens on the port any more
  UseService(url, url);
  MessageBoxes boxes;
  EXPECT_EQ(RunCheck(), CDlgCheckVersion::kUpdateServerDown);
  EXPECT_EQ(boxes.Texts(), std::vector<std::u16string>{std::u16string(kServerDown)});
}

// Enter while the check waits on the server is no answer to anything: the check runs to its
// own end. (Before, it ended the run as "the versions differ" without asking.)
TEST_F(VersionCheck, EnterDuringTheCheckDoesNotEndIt) {
  ScriptedHttpServer server;
  server.SetDefaultReply(ScriptedReply::NeverAnswer());
  UseService(server.BaseUrl(), server.BaseUrl());
  SetHttpLimits(FaultTestHttpLimits());
  MessageBoxes boxes;
  dialog_ = &TestScope::Keep<CDlgCheckVersion>();
  bool pressed = false;
  QTimer::singleShot(0, [&] {
    ASSERT_TRUE(server.WaitForRequests(1));
    QTest::keyClick(dialog_->Widget(), Qt::Key_Return);
    pressed = true;
  });
  const int ended = dialog_->RunModal();
  SetHttpLimits(HttpLimits{});
  EXPECT_TRUE(pressed);
  EXPECT_EQ(ended, CDlgCheckVersion::kUpdateServerDown);
  EXPECT_EQ(boxes.Texts(), std::vector<std::u16string>{std::u16string(kServerDown)});
  EXPECT_EQ(dialog_->Outcome(), CDlgCheckVersion::UpdateOutcome::kNone);
}

// The start-up as a whole: the check in the plain look (the skin is still off when the check
// ends the program), then the skinned main window, which the program ends with when it closes.
class StartUp : public VersionCheck {
 protected:
  void SetUp() override {
    VersionCheck::SetUp();
    if (ui::Application::SkinApplied()) GTEST_SKIP() << "needs a process of its own";
  }
};

TEST_F(StartUp, EqualVersionsOpenTheSkinnedMainWindowUntilEsc) {
  InProcessService& service = KeptService(DemoService());
  UseService(service.ApiUrl(), service.UpdateUrl());
  MessageBoxes boxes;
  bool mainWindowShown = false;
  auto* app = &TestScope::Keep<CKorvanaApp>();
  // Esc once the hall's first load has ended, so that it does not run on into another test.
  When(
      [&] {
        CKorvanaDlg* window = app->MainDialog();
        return window != nullptr && window->IsVisible() &&
               window->Room().Grid(CDlgRoomIds::kGrid).RowCount() > 0 &&
               !window->Loading().IsVisible();
      },
      [&] {
        mainWindowShown = true;
        QTest::keyClick(app->MainDialog()->Widget(), Qt::Key_Escape);
      });

  EXPECT_EQ(app->InitInstance(), CDlgCheckVersion::kVersionEqual);
  EXPECT_EQ(app->ExitCode(), kExitClosed);
  EXPECT_TRUE(mainWindowShown);
  EXPECT_TRUE(ui::Application::SkinApplied());
  EXPECT_EQ(ui::Application::MainWindow(), app->MainDialog());
  EXPECT_TRUE(boxes.Shown().empty());
}

// Esc while the check waits on the server ends the program as before, but with a status of its
// own: a script must not take the member's cancel for an unreachable update server.
TEST_F(StartUp, EscDuringTheCheckEndsWithTheCancelledStatus) {
  ScriptedHttpServer server;
  server.SetDefaultReply(ScriptedReply::NeverAnswer());
  UseService(server.BaseUrl(), server.BaseUrl());
  MessageBoxes boxes;
  auto* app = &TestScope::Keep<CKorvanaApp>();
  // Before the main window, the check is the program's one window on screen.
  auto checkWindow = [] {
    for (QWidget* window : QApplication::topLevelWidgets()) {
      if (window->isVisible()) return window;
    }
    return static_cast<QWidget*>(nullptr);
  };
  When([&] { return !server.Requests().empty() && checkWindow() != nullptr; },
       [&] { QTest::keyClick(checkWindow(), Qt::Key_Escape); });

  EXPECT_EQ(app->InitInstance(), ui::kCancel);
  EXPECT_EQ(app->ExitCode(), kExitCheckCancelled);
  EXPECT_EQ(app->MainDialog(), nullptr);
  EXPECT_TRUE(boxes.Shown().empty());

  // The program ends here and its worker with it; in the test the worker lives on. Its request
  // ends now, so that the box it raises for a dialog that is gone comes in this test.
  server.Stop();
  WaitFor([&] { return !boxes.Shown().empty(); });
}

struct EndCase {
  const char* name;
  bool serviceUp;
  int answer;  // to the update question
  bool updaterThere;
  int expected;
  int exitCode;
  std::vector<std::u16string_view> boxes;
};

void PrintTo(const EndCase& c, std::ostream* out) { *out << c.name; }

class StartUpEnds : public StartUp, public ::testing::WithParamInterface<EndCase> {};

TEST_P(StartUpEnds, WithoutTheMainWindow) {
  const EndCase& c = GetParam();
  std::unique_ptr<InProcessService> service;
  std::string url = "http://127.0.0.1:1";
  if (c.serviceUp) {
    service = std::make_unique<InProcessService>(Publishing("<v>9</v>"));
    url = service->UpdateUrl();
  }
  UseService(url, url);
  UseMarker(c.name);
  if (!c.updaterThere) {
    CDlgCheckVersion::SetUpdaterPathForTests(MakeTempFolder("korvana-none") / "korvana-updater");
  }
  MessageBoxes boxes;
  boxes.AnswerNext(c.answer);
  auto* app = &TestScope::Keep<CKorvanaApp>();

  EXPECT_EQ(app->InitInstance(), c.expected);
  EXPECT_EQ(app->ExitCode(), c.exitCode);
  EXPECT_EQ(app->MainDialog(), nullptr);
  EXPECT_FALSE(ui::Application::SkinApplied());
  ASSERT_EQ(boxes.Shown().size(), c.boxes.size());
  for (std::size_t i = 0; i < c.boxes.size(); ++i) {
    EXPECT_EQ(boxes.Shown()[i].text, c.boxes[i]);
    // No main window yet: owned by the check, never left to float unowned.
    EXPECT_NE(boxes.Shown()[i].raisedBy, nullptr);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Ends, StartUpEnds,
    ::testing::Values(
        EndCase{
            "update_declined", true, ui::kCancel, true, 1, kExitUpdateDeclined, {kUpdateQuestion}},
        EndCase{"update_started", true, ui::kOk, true, 1, kExitUpdateStarted, {kUpdateQuestion}},
        EndCase{"updater_missing",
                true,
                ui::kOk,
                false,
                1,
                kExitUpdaterFailed,
                {kUpdateQuestion, kUpdaterFailed}},
        EndCase{"server_down", false, ui::kOk, true, 2, kExitUpdateServerDown, {kServerDown}}),
    [](const ::testing::TestParamInfo<EndCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace korvana::test
