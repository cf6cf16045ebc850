/*
 * Drives the real main window against an in-process service or a scripted HTTP server and checks
 * its title, pages, navigation buttons, wait dialog, painting and pictures. The fixture points the
 * settings at a server, then creates the window, which sets off the hall's first load and the
 * online poller, and waits for that load to end. Tests then click buttons or send the messages
 * that workers would send, and read the result from the window or from the server's list of
 * requests. Login state lives in the shared Session, so it has to be set before the message or
 * click that depends on it.
 */
#include <gtest/gtest.h>

#include <QColor>
#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QTest>
#include <QToolButton>
#include <QWidget>
#include <algorithm>

#include "app/CKorvanaDlg.h"
#include "app/OnlinePoller.h"
#include "net/AnswerReaders.h"
#include "net/Http.h"
#include "net/TextHelpers.h"
#include "platform/ui/grid/ReportGrid.h"
#include "res/CDlgRoomTemplate.h"
#include "res/CDlgTaskEditTemplate.h"
#include "res/CKorvanaDlgTemplate.h"
#include "session/Messages.h"
#include "tests/fixtures/InProcessService.h"
#include "tests/fixtures/ScriptedHttpServer.h"
#include "tests/fixtures/WindowTestSupport.h"

namespace korvana::test {
namespace {

constexpr std::u16string_view kGate = u"权限不足，请先登录再进行该操作。";
// Stays in the title until a count has been answered; a failed count leaves it there too.
constexpr std::u16string_view kFirstTitle = u"Korvana  -  正在获取相关信息 ...";
// The four buttons that stand for a page. The login button is left out because it opens a separate
// window and must not appear pressed.
constexpr int kPageButtons[] = {CKorvanaDlgIds::kTaskHallButton, CKorvanaDlgIds::kPublishButton,
                                CKorvanaDlgIds::kTaskManagementButton,
                                CKorvanaDlgIds::kPersonalCentreButton};

// Both parts go in unchanged, so an empty count leaves two blanks in a row between 在线 and 人.
std::u16string Title(std::u16string_view count, std::u16string_view account) {
  return u"Korvana - 在线 " + std::u16string(count) + u" 人，当前登录帐号: " +
         std::u16string(account);
}

// Works on its own copy of the request list, so both iterators belong to one container while the
// server may go on recording. The prefix lets a target match whatever its query holds.
std::size_t CountRequests(const ScriptedHttpServer& server, std::string_view pathPrefix) {
  auto requests = server.Requests();
  return std::count_if(requests.begin(), requests.end(), [&](const RecordedRequest& request) {
    return request.target.starts_with(pathPrefix);
  });
}

class MainWindow : public ShellTest {
 protected:
  void TearDown() override {
    // The period is static and outlives a test; without this, the 10 ms set by some tests would
    // carry over into the ones that follow.
    OnlinePoller::SetPeriodForTests(OnlinePoller::kPeriod);
    ShellTest::TearDown();
  }

  // Kept until the test ends, with the online poller and the hall's workers that serve it.
  CKorvanaDlg& Open() {
    auto* window = &TestScope::Keep<CKorvanaDlg>();
    ui::Application::SetMainWindow(window);
    window->CreateModeless(nullptr);
    firstTitle_ = window->Title();
    return *window;
  }

  // A demo service, so that the end of the hall's first load shows as rows.
  CKorvanaDlg& OpenOnService() {
    InProcessService& service = KeptService(DemoService());
    UseService(service.ApiUrl(), service.UpdateUrl());
    CKorvanaDlg& window = Open();
    WaitForHallLoad(window, [&] { return window.Room().Grid(CDlgRoomIds::kGrid).RowCount() > 0; });
    return window;
  }

  // The scripted server answers everything, the hall's list included, with the same bytes.
  CKorvanaDlg& OpenOnScript(ScriptedHttpServer& server, ScriptedReply reply) {
    // The reply and the address must be in place before Open(), since creating the window already
    // sends requests. The window outlives this call and keeps using the server, so callers pass
    // one from KeptServer().
    server.SetDefaultReply(std::move(reply));
    UseService(server.BaseUrl(), server.BaseUrl());
    CKorvanaDlg& window = Open();
    WaitForHallLoad(window, [&] { return CountRequests(server, "/tasks?") >= 1; });
    return window;
  }

  // A hall load must not run on into the next test, where it would read that test's settings
  // and raise its boxes. Once the load has been requested (the wait dialog was shown before
  // that), the hidden wait dialog says it has ended.
  static void WaitForHallLoad(CKorvanaDlg& window, const std::function<bool()>& requested) {
    // The order matters: the wait dialog is also hidden before a load begins, so checking it first
    // could pass too early. A failed assertion leaves just this function, not the test, so the
    // caller still gets its window and carries on with the failure recorded.
    ASSERT_TRUE(WaitFor(requested));
    ASSERT_TRUE(WaitFor([&] { return !window.Loading().IsVisible(); }));
  }

  std::u16string firstTitle_;  // before any event was handled

  // Returns the pressed buttons in the order of kPageButtons with the login button last, so a test
  // can compare the whole list and notice a second pressed button as well as a missing one.
  static std::vector<int> CheckedButtons(CKorvanaDlg& window) {
    std::vector<int> checked;
    for (int button : kPageButtons) {
      if (window.IsChecked(button)) checked.push_back(button);
    }
    if (window.IsChecked(CKorvanaDlgIds::kLoginButton))
      checked.push_back(CKorvanaDlgIds::kLoginButton);
    return checked;
  }
};

// The demo flag counts just when service is true; with service false the scripted server is used
// and demo is ignored.
struct ReadyCase {
  const char* name;
  bool demo;     // the demo service, or
  bool service;  // an empty one, or else the scripted server answering 500
  std::string line;
};

void PrintTo(const ReadyCase& c, std::ostream* out) { *out << c.name; }

class ReadyReport : public MainWindow, public ::testing::WithParamInterface<ReadyCase> {};

// Scripts wait for this line: it must come whatever the first load brought.
TEST_P(ReadyReport, ComesOnceTheHallsFirstLoadHasEnded) {
  const ReadyCase& c = GetParam();
  ScriptedHttpServer& server = KeptServer();
  server.SetDefaultReply(ScriptedReply::Status(500));
  if (c.service) {
    InProcessService& service = KeptService(c.demo ? DemoService() : ServiceSetup{});
    UseService(service.ApiUrl(), service.UpdateUrl());
  } else {
    UseService(server.BaseUrl(), server.BaseUrl());
  }
  // In place before the window is created, because a failed first load raises a box.
  MessageBoxes boxes;
  std::vector<std::string> lines;
  auto* window = &TestScope::Keep<CKorvanaDlg>();
  // Registered before CreateModeless, which sets the first load going, so that the line cannot be
  // missed. This is why the test builds the window itself instead of calling Open().
  window->ReportWhenHallReady([&](const std::string& line) { lines.push_back(line); });
  ui::Application::SetMainWindow(window);
  window->CreateModeless(nullptr);

  ASSERT_TRUE(WaitFor([&] { return !lines.empty() && !window->Loading().IsVisible(); }));
  EXPECT_EQ(lines, std::vector<std::string>{c.line});
}

// A service without tasks and a failed request give different lines: the first reports 0 tasks,
// the second a failure.
INSTANTIATE_TEST_SUITE_P(
    FirstLoads, ReadyReport,
    ::testing::Values(ReadyCase{"demo_tasks", true, true, "korvana: task hall shows 6 tasks"},
                      ReadyCase{"no_tasks", false, true, "korvana: task hall shows 0 tasks"},
                      ReadyCase{"failed", false, false, "korvana: task hall failed to load"}),
    [](const ::testing::TestParamInfo<ReadyCase>& info) { return std::string(info.param.name); });

class LoginGate : public MainWindow, public ::testing::WithParamInterface<int> {};

TEST_P(LoginGate, KeepsThePageAndItsButtonAndOpensTheLoginWindow) {
  CKorvanaDlg& window = OpenOnService();
  MessageBoxes boxes;
  // Moves away from the hall, the page shown at the start, so that the checks below can tell
  // keeping the current page from falling back to the first one.
  window.Click(CKorvanaDlgIds::kPublishButton);

  window.Click(GetParam());

  EXPECT_EQ(boxes.Texts(), std::vector<std::u16string>{std::u16string(kGate)});
  EXPECT_EQ(boxes.Shown()[0].caption, u"Korvana");
  EXPECT_TRUE(window.Login().IsVisible());
  EXPECT_TRUE(window.TaskEdit().IsVisible());
  EXPECT_FALSE(window.TaskList().IsVisible());
  EXPECT_FALSE(window.User().IsVisible());
  EXPECT_EQ(CheckedButtons(window), std::vector<int>{CKorvanaDlgIds::kPublishButton});
}

INSTANTIATE_TEST_SUITE_P(Buttons, LoginGate,
                         ::testing::Values(CKorvanaDlgIds::kTaskManagementButton,
                                           CKorvanaDlgIds::kPersonalCentreButton));

TEST_F(MainWindow, ExactlyOnePageAndItsButtonAtATime) {
  CKorvanaDlg& window = OpenOnService();
  // Without a login, task management and the personal centre would stop at the gate and their
  // pages would not show.
  Session::Instance().SetLogin("token", u"1", u"13800138001");
  MessageBoxes boxes;
  struct Step {
    int click;
    ui::Window& page;
  };
  // Ends on a page that was already shown once, which covers coming back to it and leaves the
  // publish button pressed for the login check after the loop.
  const Step steps[] = {
      {CKorvanaDlgIds::kPublishButton, window.TaskEdit()},
      {CKorvanaDlgIds::kTaskManagementButton, window.TaskList()},
      {CKorvanaDlgIds::kPersonalCentreButton, window.User()},
      {CKorvanaDlgIds::kPublishButton, window.TaskEdit()},
  };
  ui::Window* pages[] = {&window.Room(), &window.TaskEdit(), &window.TaskList(), &window.User()};

  EXPECT_EQ(CheckedButtons(window), std::vector<int>{CKorvanaDlgIds::kTaskHallButton});
  EXPECT_TRUE(window.Room().IsVisible());
  for (const Step& step : steps) {
    SCOPED_TRACE(step.click);
    window.Click(step.click);
    EXPECT_EQ(CheckedButtons(window), std::vector<int>{step.click});
    // Compares all four pages with the expected one, so a page left visible behind the new one
    // fails as well.
    for (ui::Window* page : pages) EXPECT_EQ(page->IsVisible(), page == &step.page);
  }
  // The login button opens the login window and is never drawn pressed.
  window.Click(CKorvanaDlgIds::kLoginButton);
  EXPECT_TRUE(window.Login().IsVisible());
  EXPECT_EQ(CheckedButtons(window), std::vector<int>{CKorvanaDlgIds::kPublishButton});
  EXPECT_TRUE(window.TaskEdit().IsVisible());
  EXPECT_TRUE(boxes.Shown().empty());
}

TEST_F(MainWindow, TheTaskHallButtonReloadsTheHallEvenWhenItIsShown) {
  ScriptedHttpServer& server = KeptServer();
  CKorvanaDlg& window =
      OpenOnScript(server, ScriptedReply::Status(200, "<ArrayOfTask></ArrayOfTask>"));
  // Pins the number of list requests at one before the click, so the second request below can be
  // put down to the button. The hall is already the current page at that point.
  ASSERT_TRUE(WaitFor([&] { return CountRequests(server, "/tasks?") == 1; }));

  window.Click(CKorvanaDlgIds::kTaskHallButton);
  WaitForHallLoad(window, [&] { return CountRequests(server, "/tasks?") == 2; });
  EXPECT_TRUE(window.Room().IsVisible());
  EXPECT_EQ(CheckedButtons(window), std::vector<int>{CKorvanaDlgIds::kTaskHallButton});
}

TEST_F(MainWindow, EnterKeepsItOpen) {
  CKorvanaDlg& window = OpenOnService();
  QTest::keyClick(window.Widget(), Qt::Key_Return);
  EXPECT_TRUE(window.IsVisible());
}

TEST_F(MainWindow, TitleFollowsTheServiceCountAndTheLogin) {
  CKorvanaDlg& window = OpenOnService();
  EXPECT_EQ(firstTitle_, kFirstTitle);

  std::string answer;
  ASSERT_EQ(HttpGet(Settings().apiBaseUrl + "/user/online", answer), 200);
  // The expected count is asked of the service itself rather than written here. If that answer had
  // no readable root, the question mark would make the wait fail, since the window shows an empty
  // count in that case.
  std::u16string count = ReadRootText(answer).value_or(u"?");
  EXPECT_TRUE(WaitFor([&] { return window.Title() == Title(count, u"未登录"); }))
      << WideToUtf8(window.Title());

  // The login worker rebuilds the title at once, before the next cycle.
  Session::Instance().SetLogin("token", u"3", u"13912345678");
  // Brings no new count: the title is rebuilt from the last stored count and the account now in
  // the Session, and it is read without waiting.
  window.Send(UM_ONLINE_COUNT_READY);
  EXPECT_EQ(window.Title(), Title(count, u"13912345678"));
}

struct CountCase {
  const char* name;
  std::string body;
  std::u16string shown;
};

void PrintTo(const CountCase& c, std::ostream* out) { *out << c.name; }

class OnlineCount : public MainWindow, public ::testing::WithParamInterface<CountCase> {};

// The count is the root's text as it came, letters included; no root gives an empty count.
TEST_P(OnlineCount, IsShownAsAnswered) {
  ScriptedHttpServer& server = KeptServer();
  CKorvanaDlg& window = OpenOnScript(server, ScriptedReply::Status(200, GetParam().body));
  std::u16string expected = Title(GetParam().shown, u"未登录");
  EXPECT_TRUE(WaitFor([&] { return window.Title() == expected; })) << WideToUtf8(window.Title());
}

// The not_xml case shows an empty count although its body is 12: without a root element there is
// no text to take.
INSTANTIATE_TEST_SUITE_P(
    Answers, OnlineCount,
    ::testing::Values(CountCase{"number", "<?xml version=\"1.0\"?><int>12</int>", u"12"},
                      CountCase{"letters", "<int>many</int>", u"many"}, CountCase{"empty", "", u""},
                      CountCase{"not_xml", "12", u""}),
    [](const ::testing::TestParamInfo<CountCase>& info) { return std::string(info.param.name); });

// The body of a 500 is the server's error, not a count: a login afterwards shows no count.
TEST_F(MainWindow, AFailedCountLeavesTheTitleAndALoginShowsNoCount) {
  // Set before the window opens, because that starts the poller. At 10 ms several cycles fit into
  // one wait.
  OnlinePoller::SetPeriodForTests(std::chrono::milliseconds(10));
  ScriptedHttpServer& server = KeptServer();
  MessageBoxes boxes;
  CKorvanaDlg& window = OpenOnScript(server, ScriptedReply::Status(500, "<int>9</int>"));
  // The hall fails too; its box is answered before the test ends.
  ASSERT_TRUE(WaitFor([&] { return !boxes.Shown().empty(); }));
  // Two counts asked for: the first answer has been stored.
  ASSERT_TRUE(WaitFor([&] { return CountRequests(server, "/user/online") >= 2; }));
  EXPECT_EQ(window.Title(), kFirstTitle);

  Session::Instance().SetLogin("token", u"3", u"13912345678");
  window.Send(UM_ONLINE_COUNT_READY);
  // The 9 from the error body must not turn up here; with no count stored, the account appears
  // beside an empty one.
  EXPECT_EQ(window.Title(), Title(u"", u"13912345678"));
}

TEST_F(MainWindow, PresenceIsReportedOnlyOnceLoggedInAndBeforeEachCount) {
  OnlinePoller::SetPeriodForTests(std::chrono::milliseconds(10));
  ScriptedHttpServer& server = KeptServer();
  OpenOnScript(server, ScriptedReply::Status(200, "<int>1</int>"));
  // Three counts with nobody logged in give the poller several chances to report presence by
  // mistake before the next line checks that it did not.
  ASSERT_TRUE(WaitFor([&] { return CountRequests(server, "/user/online") >= 3; }));
  EXPECT_EQ(CountRequests(server, "/user/update"), 0u);

  Session::Instance().SetLogin("tok-42", u"7", u"15800001111");
  ASSERT_TRUE(WaitFor([&] { return CountRequests(server, "/user/update") >= 3; }));

  std::vector<std::string> polls;
  for (const RecordedRequest& request : server.Requests()) {
    // Leaves out the hall's own requests, which would break up the strict alternation checked
    // below.
    if (request.target.starts_with("/user/")) polls.push_back(request.target);
  }
  auto firstPresence = std::find(polls.begin(), polls.end(), "/user/update?token=tok-42");
  ASSERT_NE(firstPresence, polls.end());
  // Starts at the first presence report, since earlier counts belong to the time before the login,
  // and walks on in pairs. With update, online, update recorded, the first two are checked and the
  // last is skipped, because its count may not have arrived yet.
  for (auto it = firstPresence; it + 1 < polls.end(); it += 2) {
    EXPECT_EQ(*it, "/user/update?token=tok-42");
    EXPECT_EQ(*(it + 1), "/user/online");
  }
}

TEST_F(MainWindow, TheWaitDialogIsCentredOverItWithoutBlockingIt) {
  CKorvanaDlg& window = OpenOnService();
  ASSERT_TRUE(WaitFor([&] { return !window.Loading().IsVisible(); }));

  window.Send(UM_SHOW_WAIT);
  window.Send(UM_SHOW_WAIT);
  ASSERT_TRUE(window.Loading().IsVisible());
  QRect main = window.Widget()->frameGeometry();
  QRect wait = window.Loading().Widget()->frameGeometry();
  // Allows a few pixels for rounding: centres 2 apart across and 2 down give 4 and pass, 3 and 2
  // give 5 and fail.
  EXPECT_LE((main.center() - wait.center()).manhattanLength(), 4);
  // A modal dialog would disable its owner. The click that follows shows that the window also
  // still reacts.
  EXPECT_TRUE(window.Widget()->isEnabled());
  window.Click(CKorvanaDlgIds::kPublishButton);
  EXPECT_TRUE(window.TaskEdit().IsVisible());

  // Shows are not counted: the first hide ends the wait.
  window.Send(UM_HIDE_WAIT);
  EXPECT_FALSE(window.Loading().IsVisible());
}

TEST_F(MainWindow, ALoginFillsThePublisherHidesTheLoginWindowAndLocksItsButton) {
  CKorvanaDlg& window = OpenOnService();
  window.Click(CKorvanaDlgIds::kLoginButton);
  ASSERT_TRUE(window.Login().IsVisible());

  Session::Instance().SetLogin("token", u"2", u"13800138001");
  // The message carries no account; the publisher field gets it from the Session, which therefore
  // has to be filled first.
  window.Send(UM_LOGGED_IN);
  EXPECT_EQ(window.TaskEdit().Text(CDlgTaskEditIds::kPublisherField), u"13800138001");
  EXPECT_FALSE(window.Login().IsVisible());
  EXPECT_FALSE(window.IsEnabled(CKorvanaDlgIds::kLoginButton));
}

TEST_F(MainWindow, PaintsTheStripAndItsSeparator) {
  CKorvanaDlg& window = OpenOnService();
  QImage image = window.Widget()->grab().toImage();
  // Keeps the sample points inside the image: the largest fixed row is 240, and the bottom one is
  // derived from the height.
  ASSERT_GE(image.height(), 480);
  const QColor strip(191, 223, 223);
  const QColor separator(207, 207, 207);
  int bottom = image.height() - 2;
  // Together with the points below this fixes the columns: the strip reaches from 0 to 104, the
  // separator takes 105 and 106, and 107 has neither colour.
  for (QPoint point : {QPoint(0, 0), QPoint(3, 200), QPoint(104, 5), QPoint(50, bottom)}) {
    EXPECT_EQ(image.pixelColor(point), strip) << point.x() << "," << point.y();
  }
  for (QPoint point : {QPoint(105, 0), QPoint(106, 240), QPoint(105, bottom)}) {
    EXPECT_EQ(image.pixelColor(point), separator) << point.x() << "," << point.y();
  }
  EXPECT_NE(image.pixelColor(107, 240), separator);
  EXPECT_NE(image.pixelColor(107, 240), strip);
}

TEST_F(MainWindow, PagesFillTheAreaRightOfTheStrip) {
  CKorvanaDlg& window = OpenOnService();
  ui::Rect client = window.ClientRect();
  QRect page = window.Room().Widget()->geometry();
  EXPECT_EQ(page, QRect(CKorvanaDlg::kPageAreaLeft, 0, client.width - CKorvanaDlg::kPageAreaLeft,
                        client.height));
  // This page has not been opened yet, but it must already have the same place and size as the
  // visible hall.
  EXPECT_EQ(window.User().Widget()->geometry(), page);
}

TEST_F(MainWindow, PictureButtonsAreDrawnFromTwiceTheSizeOnAScreenThatScalesByTwo) {
  CKorvanaDlg& window = OpenOnService();
  QList<QToolButton*> pictures;
  for (QToolButton* button : window.Widget()->findChildren<QToolButton*>()) {
    if (button->property("korvanaKind") == "picture") pictures.append(button);
  }
  // Also guards the loop: with an empty list it would check nothing and pass.
  ASSERT_EQ(pictures.size(), 5);
  for (QToolButton* button : pictures) {
    // A picture only as large as the button would come back at its own size, to be stretched.
    QPixmap sharp = button->icon().pixmap(button->iconSize(), 2.0);
    // QPixmap::size counts device pixels, so an icon size of 50 by 50 has to come back as 100 by
    // 100 at a ratio of 2.
    EXPECT_EQ(sharp.size(), button->iconSize() * 2) << button->text().toStdString();
    EXPECT_EQ(button->icon().pixmap(button->iconSize(), 1.0).size(), button->iconSize());
  }
}

// The icon is decoded after the window is built, every size of it.
TEST_F(MainWindow, TheWindowIconArrivesWithEverySize) {
  CKorvanaDlg& window = OpenOnService();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !window.Widget()->windowIcon().isNull(); }, 10000));
  // The same nine sizes are listed one by one in the Pictures test.
  EXPECT_EQ(window.Widget()->windowIcon().availableSizes().size(), 9);
}

// Needs no window or service, so a missing resource shows here by its path rather than as a blank
// button in a window test.
TEST(Pictures, TheNavigationPicturesAndTheIconAreInTheProgram) {
  struct Expected {
    const char* path;
    int width, height;
  };
  for (const Expected& e :
       {Expected{":/pictures/132.png", 50, 49}, Expected{":/pictures/139.png", 50, 50},
        Expected{":/pictures/140.png", 60, 60}, Expected{":/pictures/141.png", 50, 50},
        Expected{":/pictures/142.png", 50, 52}}) {
    // A path that cannot be loaded gives a null image of size 0 by 0, so the size check also
    // proves that the picture is there.
    QImage image(e.path);
    EXPECT_EQ(image.size(), QSize(e.width, e.height)) << e.path;
    EXPECT_TRUE(image.hasAlphaChannel()) << e.path;
  }
  QList<QSize> sizes = QIcon(":/icon/korvana.ico").availableSizes();
  // Lists compare in order, so the sizes must come from smallest to largest, with none missing or
  // added.
  EXPECT_EQ(sizes, (QList<QSize>{{16, 16},
                                 {20, 20},
                                 {24, 24},
                                 {32, 32},
                                 {40, 40},
                                 {48, 48},
                                 {64, 64},
                                 {128, 128},
                                 {256, 256}}));
}

}  // namespace
}  // namespace korvana::test
