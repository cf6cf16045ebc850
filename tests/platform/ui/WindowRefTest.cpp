// The weak window handle: what its calls do while the window lives, once it has gone, and when
// it goes while a worker waits on it.

#include <gtest/gtest.h>

#include <QEventLoop>
#include <QTimer>
#include <atomic>
#include <memory>
#include <optional>
#include <string>

#include "SampleWindow.h"
#include "TestSupport.h"
#include "platform/ui/Worker.h"

namespace sample {
namespace {

constexpr unsigned kTextMessage = 0x400 + 20;

// Runs `work` on a worker and waits until it has returned. The work holds its own copy of the
// handle, as a window's worker does.
// What the work writes lives as long as the worker, should the test give up waiting first.
template <typename Work>
void OnWorker(Work work) {
  auto done = std::make_shared<std::atomic<bool>>(false);
  ui::StartWorker([work, done]() mutable {
    work();
    *done = true;
  });
  ASSERT_TRUE(WaitFor([&] { return done->load(); }));
}

class WindowRefTest : public LayerTest {
 protected:
  void SetUp() override {
    window = std::make_unique<SampleWindow>();
    window->CreateModeless(nullptr);
    ref = window->Ref();
  }
  void TearDown() override {
    window.reset();
    // Nothing that a test started may outlive it.
    EXPECT_TRUE(WaitFor([] { return ui::RunningWorkers() == 0; }));
    LayerTest::TearDown();
  }

  std::unique_ptr<SampleWindow> window;
  ui::WindowRef ref;
};

TEST_F(WindowRefTest, AWorkerReachesALiveWindowThroughEveryCall) {
  std::string received;
  window->OnPayloadMessage<std::string>(kTextMessage, [&](std::string& text) -> ui::LResult {
    received = std::move(text);
    return 5;
  });
  std::optional<ui::LResult> sum;
  std::optional<ui::LResult> delivered;
  std::optional<ui::LResult> wrongType;
  std::optional<std::u16string> text;
  bool setText = false;
  bool enabled = false;
  bool posted = false;
  OnWorker([&sum, &delivered, &wrongType, &setText, &text, &enabled, &posted, ref = ref] {
    sum = ref.Send(kAddMessage, 40, 2);
    delivered = ref.SendWith(kTextMessage, std::string("任务列表"));
    wrongType = ref.SendWith(kTextMessage, 17);  // no handler takes an int here
    setText = ref.SetText(kDigits, u"13800138000");
    text = ref.Text(kDigits);
    enabled = ref.Enable(kSubmit, false);
    posted = ref.Post(kRecordMessage, 3, 4) && ref.PostClick(kPlain);
  });
  EXPECT_EQ(sum, 42);
  EXPECT_EQ(delivered, 5);
  EXPECT_EQ(received, "任务列表");
  EXPECT_EQ(wrongType, 0) << "the call reached the window; no handler took the payload";
  EXPECT_TRUE(setText);
  EXPECT_EQ(text, u"13800138000");
  EXPECT_TRUE(enabled);
  EXPECT_FALSE(window->IsEnabled(kSubmit));
  ASSERT_TRUE(posted);
  ASSERT_TRUE(WaitFor([&] { return !window->commands.empty(); }));
  ASSERT_EQ(window->handled.size(), 1u);
  EXPECT_TRUE(window->handled[0].onUiThread);
  EXPECT_EQ(window->handled[0].wParam, 3u);
  EXPECT_EQ(window->commands.front(), kPlain);
}

TEST_F(WindowRefTest, OnTheUiThreadSendIsDirectAndPostWaitsForTheLoop) {
  EXPECT_EQ(ref.Send(kAddMessage, 5, -7), -2);
  EXPECT_TRUE(ref.Post(kRecordMessage, 1, 0));
  EXPECT_TRUE(window->handled.empty());
  ASSERT_TRUE(WaitFor([&] { return window->handled.size() == 1; }));
  EXPECT_EQ(ref.Get(), window.get());
}

TEST_F(WindowRefTest, PostsAndSendsFromOneWorkerArriveInTheirOrder) {
  OnWorker([ref = ref] {
    for (ui::WParam i = 0; i < 50; ++i) {
      if (i % 10 == 9) {
        ref.Send(kRecordMessage, i, 0);
      } else {
        ref.Post(kRecordMessage, i, 0);
      }
    }
  });
  ASSERT_TRUE(WaitFor([&] { return window->handled.size() == 50; }));
  for (ui::WParam i = 0; i < 50; ++i) EXPECT_EQ(window->handled[i].wParam, i);
}

// Every call, from a worker and from the UI thread, on a window that has gone and on a handle
// that never named one.
TEST_F(WindowRefTest, EveryCallSaysSoOnceTheWindowIsGone) {
  window.reset();
  for (const ui::WindowRef& gone : {ref, ui::WindowRef()}) {
    auto expectGone = [gone] {
      EXPECT_TRUE(gone.IsGone());
      EXPECT_EQ(gone.Send(kAddMessage, 1, 1), std::nullopt);
      EXPECT_EQ(gone.SendWith(kTextMessage, std::string("x")), std::nullopt);
      EXPECT_FALSE(gone.Post(kRecordMessage));
      EXPECT_FALSE(gone.PostClick(kPlain));
      EXPECT_EQ(gone.Text(kDigits), std::nullopt);
      EXPECT_FALSE(gone.SetText(kDigits, u"1"));
      EXPECT_FALSE(gone.Enable(kSubmit, true));
      EXPECT_FALSE(gone.Run([](ui::Window&) { ADD_FAILURE() << "ran for a window that is gone"; }));
      EXPECT_FALSE(gone.SleepWhileAlive(std::chrono::hours(1)));
    };
    expectGone();
    OnWorker(expectGone);
  }
  EXPECT_EQ(ref.Get(), nullptr);
}

// The call is queued while the window lives and the window goes before the UI thread gets to it:
// the UI thread drops it, and the worker learns so.
TEST_F(WindowRefTest, ACallQueuedBeforeTheWindowWentIsDroppedOnTheUiThread) {
  struct Worker {
    std::atomic<bool> queued{false};
    std::atomic<bool> done{false};
    std::optional<ui::LResult> result = 99;
  };
  auto worker = std::make_shared<Worker>();
  window->OnMessage(kTextMessage, [&](ui::WParam, ui::LParam) -> ui::LResult {
    // Holds the UI thread until the worker's Send is queued behind this message.
    while (!worker->queued) QTest::qSleep(1);
    QTest::qSleep(20);
    window.reset();
    return 0;
  });
  ASSERT_TRUE(ref.Post(kTextMessage));
  ui::StartWorker([worker, ref = ref] {
    worker->queued = true;
    worker->result = ref.Send(kAddMessage, 1, 1);
    worker->done = true;
  });
  ASSERT_TRUE(WaitFor([&] { return worker->done.load(); }));
  EXPECT_EQ(worker->result, std::nullopt);
}

// The handler of a worker's Send runs a nested loop (as a message box does), and the window is
// destroyed meanwhile: the worker goes on at once, while the handler has not yet returned.
TEST_F(WindowRefTest, ASendThatWaitsReturnsWhenTheWindowGoesAwayMidWait) {
  struct Worker {
    std::atomic<bool> done{false};
    std::optional<ui::LResult> result = 99;
  };
  auto worker = std::make_shared<Worker>();
  bool handlerStillRunning = false;
  bool handlerReturned = false;
  window->OnMessage(kTextMessage, [&](ui::WParam, ui::LParam) -> ui::LResult {
    QEventLoop nested;
    QTimer::singleShot(0, [&] { window.reset(); });
    QTimer::singleShot(10000, &nested, &QEventLoop::quit);  // a bound, should the worker hang
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
      if (worker->done) nested.quit();
    });
    poll.start(5);
    nested.exec();
    handlerStillRunning = worker->done.load();
    handlerReturned = true;
    return 7;
  });
  ui::StartWorker([worker, ref = ref] {
    worker->result = ref.Send(kTextMessage);
    worker->done = true;
  });
  ASSERT_TRUE(WaitFor([&] { return handlerReturned; }));
  EXPECT_TRUE(handlerStillRunning) << "the worker waited for the handler of a window that went";
  EXPECT_EQ(worker->result, std::nullopt);
}

// A window destroyed while its worker is in the middle of its work (here: waiting for an answer
// the test holds back); the worker's report afterwards goes nowhere and it ends.
TEST_F(WindowRefTest, AWindowDestroyedWhileItsWorkerRunsIsNeverTouchedByIt) {
  struct Worker {
    std::atomic<bool> answer{false};
    std::atomic<bool> reported{true};
    std::atomic<bool> textSet{true};
  };
  auto worker = std::make_shared<Worker>();
  ui::StartWorker([worker, ref = ref] {
    while (!worker->answer) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    worker->reported = ref.SendWith(kTextMessage, std::string("<Tasks/>")).has_value();
    worker->textSet = ref.SetText(kLabel, u"已收到");
  });
  window.reset();
  worker->answer = true;
  ASSERT_TRUE(WaitFor([] { return ui::RunningWorkers() == 0; }));
  EXPECT_FALSE(worker->reported);
  EXPECT_FALSE(worker->textSet);
}

TEST_F(WindowRefTest, APollersSleepEndsWhenTheWindowGoes) {
  struct Worker {
    std::atomic<bool> slept{true};
    std::atomic<bool> done{false};
  };
  auto worker = std::make_shared<Worker>();
  ui::StartWorker([worker, ref = ref] {
    worker->slept = ref.SleepWhileAlive(std::chrono::hours(1));
    worker->done = true;
  });
  QTest::qWait(20);
  EXPECT_FALSE(worker->done) << "the window still lives";
  window.reset();
  ASSERT_TRUE(WaitFor([&] { return worker->done.load(); }));
  EXPECT_FALSE(worker->slept);
}

TEST_F(WindowRefTest, TheMainWindowsHandleGoesWithIt) {
  ui::Application::SetMainWindow(window.get());
  std::optional<ui::LResult> sent;
  OnWorker([&sent] { sent = ui::SendToMainWindow(kAddMessage, 2, 3); });
  EXPECT_EQ(sent, 5);
  window.reset();
  EXPECT_EQ(ui::Application::MainWindow(), nullptr) << "a destroyed main window is unset";
  OnWorker([&sent] { sent = ui::SendToMainWindow(kAddMessage, 2, 3); });
  EXPECT_EQ(sent, std::nullopt);
  EXPECT_FALSE(ui::PostToMainWindow(kRecordMessage));
}

}  // namespace
}  // namespace sample
