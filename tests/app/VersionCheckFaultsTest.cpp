// The start-up's version check against every way an update server answers badly: whatever the
// server does, the check ends with the message it owes the member, the program ends with the
// exit status that tells scripts why, no window is left on screen, and the Updater starts only
// when an update was demanded and accepted.

#include <gtest/gtest.h>

#include <QApplication>
#include <QWidget>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "app/CDlgCheckVersion.h"
#include "app/CKorvanaApp.h"
#include "net/Http.h"
#include "net/TextHelpers.h"
#include "platform/sys/FileVersion.h"
#include "tests/fixtures/ScriptedHttpServer.h"
#include "tests/fixtures/ServerFault.h"
#include "tests/fixtures/TempFolders.h"
#include "tests/fixtures/WindowTestSupport.h"

namespace korvana::test {
namespace {

constexpr std::u16string_view kServerDown = u"访问更新服务器失败，请稍后重试。";
constexpr std::u16string_view kUpdateQuestion =
    u"检测到新版本，软件必须更新才能继续使用，点击确定继续。";

// This build's own version, published with its first part in an element of its own, so that
// text slipped in between elements lands inside the compared text as it would on a real server.
std::string GoodVersionDocument() {
  const std::string version = sys::FormatFileVersion(sys::OwnFileVersion());
  const std::size_t dot = version.find('.');
  return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<Version><Major>" + version.substr(0, dot) +
         "</Major><Rest>" + version.substr(dot) + "</Rest></Version>\n";
}

std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

std::set<QWidget*> VisibleWindows() {
  std::set<QWidget*> visible;
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    if (widget->isVisible()) visible.insert(widget);
  }
  return visible;
}

struct Outcome {
  int endCode;   // of the check
  int exitCode;  // of the program
  std::vector<std::u16string_view> boxes;
};

// The member answers OK to the update question in every cell, so a demanded update shows as
// the Updater started.
Outcome ExpectedFor(ServerFault fault) {
  const Outcome serverDown{
      CDlgCheckVersion::kUpdateServerDown, kExitUpdateServerDown, {kServerDown}};
  const Outcome updateDemanded{
      CDlgCheckVersion::kVersionDiffers, kExitUpdateStarted, {kUpdateQuestion}};
  switch (fault) {
    case ServerFault::Refused:
    case ServerFault::Silence:
    case ServerFault::NotFound:
    case ServerFault::ServerError:
      return serverDown;
    // No complete answer came: that is no answer, not an empty version.
    case ServerFault::CutOffBody:
    case ServerFault::OverSizeCap:
      return serverDown;
    // A complete answer without the version: an empty or foreign version differs from this one.
    case ServerFault::Empty200:
    case ServerFault::NotXml:
    case ServerFault::NoRootElement:
    case ServerFault::TextBetweenRecords:
    case ServerFault::EntityExpansion:
    case ServerFault::TooManyRecords:
      return updateDemanded;
  }
  return {};
}

class VersionCheckFaults : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    // The cells end the program before the skin; a process that applied it cannot tell.
    if (ui::Application::SkinApplied()) GTEST_SKIP() << "needs a process of its own";
  }

  void TearDown() override {
    SetHttpLimits(HttpLimits{});
    ShellTest::TearDown();
  }

  void UseUpdateServer(const std::string& url) {
    UseService(url, url);
    SetHttpLimits(FaultTestHttpLimits());
  }

  // The stand-in updater beside the test program records its start here.
  std::filesystem::path UseMarker() {
    std::filesystem::path marker = MakeTempFolder("korvana-updater") / "started";
    setenv("KORVANA_STAND_IN_MARKER", marker.c_str(), 1);
    setenv("KORVANA_STAND_IN_TAG", "updater", 1);
    return marker;
  }
};

TEST_F(VersionCheckFaults, TheGoodDocumentIsThisBuildsVersion) {
  ScriptedHttpServer server;
  server.SetDefaultReply(ScriptedReply::Status(200, GoodVersionDocument()));
  UseUpdateServer(server.BaseUrl());
  MessageBoxes boxes;

  auto* dialog = &TestScope::Keep<CDlgCheckVersion>();
  EXPECT_EQ(dialog->RunModal(), CDlgCheckVersion::kVersionEqual);
  EXPECT_TRUE(boxes.Shown().empty());
}

class VersionCheckUnderFault : public VersionCheckFaults,
                               public ::testing::WithParamInterface<ServerFault> {};

TEST_P(VersionCheckUnderFault, EndsTheProgramAsItOwesTheMember) {
  const ServerFault fault = GetParam();
  const Outcome expected = ExpectedFor(fault);
  ScriptedHttpServer server;
  server.SetDefaultReply(ReplyFor(fault, GoodVersionDocument()));
  UseUpdateServer(fault == ServerFault::Refused ? RefusedBaseUrl() : server.BaseUrl());
  const std::filesystem::path marker = UseMarker();
  MessageBoxes boxes;
  const std::set<QWidget*> visibleBefore = VisibleWindows();
  std::set<QWidget*> visibleDuring;
  Soon([&] { visibleDuring = VisibleWindows(); });
  auto* app = &TestScope::Keep<CKorvanaApp>();

  EXPECT_EQ(app->InitInstance(), expected.endCode);
  EXPECT_EQ(app->ExitCode(), expected.exitCode);

  EXPECT_EQ(app->MainDialog(), nullptr);
  EXPECT_FALSE(ui::Application::SkinApplied());
  EXPECT_GT(visibleDuring.size(), visibleBefore.size()) << "the check was never on screen";
  EXPECT_EQ(VisibleWindows(), visibleBefore) << "the check dialog is still on screen";
  ASSERT_EQ(boxes.Shown().size(), expected.boxes.size());
  for (std::size_t i = 0; i < expected.boxes.size(); ++i) {
    EXPECT_EQ(boxes.Shown()[i].text, expected.boxes[i]);
    EXPECT_NE(boxes.Shown()[i].raisedBy, nullptr) << WideToUtf8(boxes.Shown()[i].text);
  }
  if (fault != ServerFault::Refused) {
    ASSERT_FALSE(server.Requests().empty());
    EXPECT_EQ(server.Requests()[0].target, "/version.xml");
  }
  if (expected.exitCode == kExitUpdateStarted) {
    EXPECT_TRUE(WaitFor([&] { return ReadFile(marker) == "updater\n"; })) << ReadFile(marker);
  }
}

INSTANTIATE_TEST_SUITE_P(EveryFault, VersionCheckUnderFault, ::testing::ValuesIn(kEveryServerFault),
                         [](const ::testing::TestParamInfo<ServerFault>& info) {
                           return ServerFaultName(info.param);
                         });

}  // namespace
}  // namespace korvana::test
