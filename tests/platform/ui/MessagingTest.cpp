/*
 * Exercises how messages, control calls and timers travel between worker threads and the UI thread
 * of a window. The test bodies run on the UI thread themselves, so queued work arrives only while
 * they hand control to an event loop, mostly through WaitFor. Workers report through atomics,
 * while the window's own records are written and read on the UI thread. Where a worker sets a done
 * flag, it does so last, which makes everything it wrote before visible to the checks.
 */
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QMessageBox>
#include <atomic>
#include <thread>

#include "SampleWindow.h"
#include "TestSupport.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/Worker.h"

namespace sample {
namespace {

class Messaging : public LayerTest {
 protected:
  void SetUp() override { window.CreateModeless(nullptr); }
  SampleWindow window;
};

TEST_F(Messaging, SendFromWorkerWaitsForTheHandlerAndReturnsItsResult) {
  std::atomic<bool> handlerRan{false};
  std::atomic<bool> sawHandlerBeforeReturn{false};
  std::atomic<ui::LResult> result{-1};
  std::atomic<bool> done{false};
  window.onRecord = [&](unsigned, ui::WParam, ui::LParam) { handlerRan = true; };
  ui::StartWorker([&] {
    window.Send(kRecordMessage, 1, 2);
    // Read right after Send returns: a Send that only queued the message could get here with the
    // flag still false.
    sawHandlerBeforeReturn = handlerRan.load();
    result = window.Send(kAddMessage, 40, 2);
    done = true;
  });
  ASSERT_TRUE(WaitFor([&] { return done.load(); }));
  EXPECT_TRUE(sawHandlerBeforeReturn);
  EXPECT_EQ(result, 42);
  // The Send of kAddMessage leaves no entry, since its handler only adds: 40 + 2 = 42.
  ASSERT_EQ(window.handled.size(), 1u);
  EXPECT_TRUE(window.handled[0].onUiThread);
  EXPECT_EQ(window.handled[0].wParam, 1u);
  EXPECT_EQ(window.handled[0].lParam, 2);
}

TEST_F(Messaging, SendOnTheUiThreadIsADirectCall) {
  // No event is handled between the call and its return: the handler ran inside Send.
  EXPECT_EQ(window.Send(kAddMessage, 5, -7), -2);
  window.Send(kRecordMessage, 3, 4);
  ASSERT_EQ(window.handled.size(), 1u);
  EXPECT_EQ(window.handled[0].wParam, 3u);
}

TEST_F(Messaging, UnhandledMessagesAnswerZero) {
  EXPECT_EQ(window.Send(0x400 + 77, 1, 1), 0);
  // Starting at -1 tells an answer of 0 from no answer yet.
  std::atomic<ui::LResult> fromWorker{-1};
  ui::StartWorker([&] { fromWorker = window.Send(0x400 + 77, 1, 1); });
  EXPECT_TRUE(WaitFor([&] { return fromWorker.load() == 0; }));
}

TEST_F(Messaging, PostKeepsOrderAndRunsLater) {
  constexpr int kCount = 200;
  // Number 0 is queued before the worker exists, so the worker's 1 to 199 can only come behind it
  // and handled[i] must carry i.
  window.Post(kRecordMessage, 0, 0);
  EXPECT_TRUE(window.handled.empty()) << "a posted message waits for the event loop";
  ui::StartWorker([&] {
    for (int i = 1; i < kCount; ++i) window.Post(kRecordMessage, static_cast<ui::WParam>(i), 0);
  });
  ASSERT_TRUE(WaitFor([&] { return window.handled.size() == kCount; }));
  for (int i = 0; i < kCount; ++i) {
    EXPECT_EQ(window.handled[i].wParam, static_cast<ui::WParam>(i));
    EXPECT_TRUE(window.handled[i].onUiThread);
  }
}

TEST_F(Messaging, PostThenSendFromOneWorkerArriveInThatOrder) {
  std::atomic<bool> done{false};
  ui::StartWorker([&] {
    window.Post(kRecordMessage, 1, 0);
    window.Send(kRecordMessage, 2, 0);
    done = true;
  });
  // done follows the Send, which returns after its handler ran. The Post queued ahead of it must
  // have been handled by then as well, so no wait on handled is needed.
  ASSERT_TRUE(WaitFor([&] { return done.load(); }));
  ASSERT_EQ(window.handled.size(), 2u);
  EXPECT_EQ(window.handled[0].wParam, 1u);
  EXPECT_EQ(window.handled[1].wParam, 2u);
}

// The version check relies on this: its worker's messages arrive while its own question box is
// open on the UI thread.
TEST_F(Messaging, MessagesAreHandledWhileARealMessageBoxIsOpen) {
  std::atomic<bool> sentReturned{false};
  bool boxWasOpen = false;
  window.onRecord = [&](unsigned, ui::WParam wParam, ui::LParam) {
    if (wParam != 2) return;
    // The second message came while the box still waits for the member; now answer it.
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    boxWasOpen = box != nullptr;
    if (box) box->buttons().front()->click();
  };
  // Queued before the box opens, since ShowMessageBox does not return until it is answered; the
  // step then runs from the box's own loop.
  Soon([&] {
    window.Post(kRecordMessage, 1, 0);
    ui::StartWorker([&] {
      window.Send(kRecordMessage, 2, 0);
      sentReturned = true;
    });
  });
  int answer = ui::ShowMessageBox(u"获取数据出现错误。");
  EXPECT_EQ(answer, ui::kOk);
  EXPECT_TRUE(boxWasOpen);
  ASSERT_GE(window.handled.size(), 2u);
  EXPECT_EQ(window.handled[0].wParam, 1u);
  // The click closes the box from inside the handler of the Send, so the worker may still be
  // waiting for its reply when ShowMessageBox returns.
  EXPECT_TRUE(WaitFor([&] { return sentReturned.load(); }));
}

TEST_F(Messaging, ControlCallsFromAWorkerRunOnTheUiThread) {
  // The worker fills these plain fields and the test reads them after done. The defaults differ
  // from the values expected, so a call that did nothing shows up.
  struct Seen {
    std::u16string text;
    bool enabled = true;
    bool checked = false;
    int progress = 0;
    std::u16string title;
  };
  Seen seen;
  std::atomic<bool> done{false};
  ui::StartWorker([&] {
    window.SetText(kDigits, u"13800138000");
    seen.text = window.Text(kDigits);
    window.Enable(kSubmit, false);
    seen.enabled = window.IsEnabled(kSubmit);
    window.SetChecked(kRemember, true);
    seen.checked = window.IsChecked(kRemember);
    window.SetProgressPos(kProgress, 42);
    seen.progress = window.ProgressPos(kProgress);
    window.SetTitle(u"Korvana  -  在线 3 人");
    seen.title = window.Title();
    done = true;
  });
  ASSERT_TRUE(WaitFor([&] { return done.load(); }));
  EXPECT_EQ(seen.text, u"13800138000");
  EXPECT_FALSE(seen.enabled);
  EXPECT_TRUE(seen.checked);
  EXPECT_EQ(seen.progress, 42);
  EXPECT_EQ(seen.title, u"Korvana  -  在线 3 人");
  EXPECT_FALSE(window.ControlWidget(kSubmit)->isEnabled());
}

// The worker is blocked in Send while its handler runs on the UI thread. A control call there has
// to act directly: queueing it and waiting would wait on the very thread that is busy.
TEST_F(Messaging, AControlCallInsideAHandlerOfAWorkersSendDoesNotDeadlock) {
  std::atomic<bool> done{false};
  window.onRecord = [&](unsigned, ui::WParam, ui::LParam) {
    window.SetText(kLabel, u"已收到");
    window.Enable(kPlain, false);
  };
  ui::StartWorker([&] {
    window.Send(kRecordMessage, 0, 0);
    done = true;
  });
  ASSERT_TRUE(WaitFor([&] { return done.load(); }));
  EXPECT_EQ(window.Text(kLabel), u"已收到");
  EXPECT_FALSE(window.IsEnabled(kPlain));
}

TEST_F(Messaging, TimersFireUntilKilledAndRestartWithANewPeriod) {
  window.SetTimer(1, 5);
  ASSERT_TRUE(WaitFor([&] { return window.timerTicks[1] >= 3; }));
  window.KillTimer(1);
  EXPECT_FALSE(window.HasTimer(1));
  int ticksWhenKilled = window.timerTicks[1];
  // A second timer of the same period fires several times; the killed one must stay silent.
  window.SetTimer(2, 5);
  ASSERT_TRUE(WaitFor([&] { return window.timerTicks[2] >= 5; }));
  EXPECT_EQ(window.timerTicks[1], ticksWhenKilled);
  window.SetTimer(2, 60000);  // restarting replaces the period
  int ticksAtRestart = window.timerTicks[2];
  // Timer 3 serves as the clock: by its third tick of 5 ms, timer 2 would have moved too had it
  // kept its old period.
  window.SetTimer(3, 5);
  ASSERT_TRUE(WaitFor([&] { return window.timerTicks[3] >= 3; }));
  EXPECT_EQ(window.timerTicks[2], ticksAtRestart);
  window.KillTimer(2);
  window.KillTimer(3);
}

TEST_F(Messaging, TimersCanBeSetFromAWorker) {
  std::atomic<bool> set{false};
  ui::StartWorker([&] {
    window.SetTimer(9, 5);
    set = true;
  });
  // Reading timerTicks[9] creates a zero entry if no tick has come yet.
  ASSERT_TRUE(WaitFor([&] { return set && window.timerTicks[9] >= 2; }));
  window.KillTimer(9);
}

TEST_F(Messaging, WorkersRunOnAThreadOfTheirOwn) {
  std::atomic<bool> onUi{true};
  std::atomic<bool> done{false};
  ui::StartWorker([&] {
    onUi = ui::Application::IsUiThread();
    done = true;
  });
  ASSERT_TRUE(WaitFor([&] { return done.load(); }));
  EXPECT_FALSE(onUi);
  EXPECT_TRUE(ui::Application::IsUiThread());
}

}  // namespace
}  // namespace sample
