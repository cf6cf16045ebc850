/*
 * Checks the services around the windows: message boxes, the application skin and the end of
 * worker threads. The message box tests either set a responder, which answers in place of a box,
 * or open a real one. A real box blocks the test, so the step that inspects and closes it is
 * queued with Soon first and runs in the box's own loop. The skin and worker tests use no fixture
 * and act on state of the whole process.
 */
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QDir>
#include <QMessageBox>
#include <QPushButton>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>

#include "SampleWindow.h"
#include "TestSupport.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/Worker.h"

namespace sample {
namespace {

class MessageBoxes : public LayerTest {};

TEST_F(MessageBoxes, SeamAnswersAndRecordsWithTheDefaultForm) {
  std::vector<ui::MessageBoxRequest> asked;
  std::vector<bool> askedOnUiThread;
  // The responder refers to locals of this test, so it must not outlive it for long: the fixture's
  // TearDown unsets it before another test runs.
  ui::SetMessageBoxResponder([&](const ui::MessageBoxRequest& request) {
    asked.push_back(request);
    askedOnUiThread.push_back(ui::Application::IsUiThread());
    // Answering by button set shows that the given answer travels back to its caller, here kCancel
    // to the worker.
    return request.buttons == ui::MessageBoxButtons::OkCancel ? ui::kCancel : ui::kOk;
  });
  EXPECT_EQ(ui::ShowMessageBox(u"获取数据出现错误。"), ui::kOk);
  std::atomic<int> workerAnswer{-1};
  ui::StartWorker([&] {
    workerAnswer =
        ui::ShowMessageBox(u"是否确定删除此条任务？", u"删除确认", ui::MessageBoxButtons::OkCancel);
  });
  ASSERT_TRUE(WaitFor([&] { return workerAnswer.load() != -1; }));
  EXPECT_EQ(workerAnswer, ui::kCancel);
  ASSERT_EQ(asked.size(), 2u);
  EXPECT_EQ(asked[0].text, u"获取数据出现错误。");
  // The first call passed a text only, so caption, buttons and icon are the defaults.
  EXPECT_EQ(asked[0].caption, u"Korvana");
  EXPECT_EQ(asked[0].buttons, ui::MessageBoxButtons::Ok);
  EXPECT_EQ(asked[0].icon, ui::MessageBoxIcon::Exclamation);
  EXPECT_EQ(asked[1].caption, u"删除确认");
  EXPECT_EQ(askedOnUiThread, (std::vector<bool>{true, true}));
}

TEST_F(MessageBoxes, RealBoxIsOwnedByTheMainWindowAndShowsPlainText) {
  SampleWindow mainWindow;
  mainWindow.CreateModeless(nullptr);
  mainWindow.Show();
  ui::Application::SetMainWindow(&mainWindow);
  // Copied while the box is open, since the box may no longer exist once ShowMessageBox has
  // returned.
  struct Seen {
    QString caption, text;
    Qt::TextFormat format = Qt::AutoText;
    QWidget* owner = nullptr;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QStringList buttons;
  } seen;
  // Reads the open box; every caller below closes it again.
  auto look = [&]() -> QMessageBox* {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (box == nullptr) {
      ADD_FAILURE() << "no message box open";
      std::abort();  // the box would wait for ever
    }
    seen = {box->windowTitle(),  box->text(), box->textFormat(),
            box->parentWidget(), box->icon(), {}};
    for (QAbstractButton* button : box->buttons()) seen.buttons << button->text();
    return box;
  };
  Soon([&] { look()->buttons().front()->click(); });
  // Qt would take this for rich text if the format were left to detection; the tags must show as
  // typed.
  ui::ShowMessageBox(u"<b>不是粗体</b>");
  EXPECT_EQ(seen.caption, QStringLiteral("Korvana"));
  EXPECT_EQ(seen.text, QStringLiteral("<b>不是粗体</b>"));
  EXPECT_EQ(seen.format, Qt::PlainText);
  EXPECT_EQ(seen.owner, mainWindow.Widget());
  EXPECT_EQ(seen.icon, QMessageBox::Warning);
  EXPECT_EQ(seen.buttons, QStringList{QStringLiteral("确定")});

  Soon([&] {
    QMessageBox* box = look();
    for (QAbstractButton* button : box->buttons()) {
      // Found by label, so the test does not depend on the order of the buttons.
      if (button->text() == QStringLiteral("取消")) button->click();
    }
  });
  EXPECT_EQ(ui::ShowMessageBox(u"检测到新版本", u"自动更新", ui::MessageBoxButtons::OkCancel,
                               ui::MessageBoxIcon::Question),
            ui::kCancel);
  EXPECT_EQ(seen.caption, QStringLiteral("自动更新"));
  EXPECT_EQ(seen.buttons.size(), 2);

  Soon([&] { QTest::keyClick(look(), Qt::Key_Escape); });
  EXPECT_EQ(ui::ShowMessageBox(u"确定?", u"Korvana", ui::MessageBoxButtons::OkCancel), ui::kCancel);
  Soon([&] { QTest::keyClick(look(), Qt::Key_Return); });
  EXPECT_EQ(ui::ShowMessageBox(u"确定?", u"Korvana", ui::MessageBoxButtons::OkCancel), ui::kOk);
}

// Before the main window exists (the version check at start-up) a window's box belongs to it,
// not to nobody.
TEST_F(MessageBoxes, RealBoxWithoutMainWindowIsOwnedByTheWindowThatRaisedIt) {
  // With no main window set, the owner can only come from the window passed as first argument.
  ui::Application::SetMainWindow(nullptr);
  SampleWindow raiser;
  raiser.CreateModeless(nullptr);
  raiser.Show();
  QWidget* owner = nullptr;
  Soon([&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (box == nullptr) {
      ADD_FAILURE() << "no message box open";
      std::abort();
    }
    owner = box->parentWidget();
    box->buttons().front()->click();
  });
  ui::ShowMessageBox(&raiser, u"访问更新服务器失败，请稍后重试。");
  EXPECT_EQ(owner, raiser.Widget());
}

TEST(Skin, PlainLookUntilAppliedThenTheSilverSheet) {
  // Runs once per process: the skin stays applied afterwards, as in the program.
  if (ui::Application::SkinApplied()) GTEST_SKIP() << "skin applied by an earlier test";
  EXPECT_TRUE(qApp->styleSheet().isEmpty());
  ui::Application::ApplySkin();
  EXPECT_TRUE(ui::Application::SkinApplied());
  EXPECT_TRUE(qApp->styleSheet().contains(QStringLiteral("QPushButton")));
  for (const QString& picture : QDir(QStringLiteral(":/korvana/skin")).entryList({"*.png"})) {
    // A picture that cannot be decoded loads as a null pixmap; the file is named on failure.
    EXPECT_FALSE(QPixmap(QStringLiteral(":/korvana/skin/") + picture).isNull())
        << picture.toStdString();
  }
  qApp->setStyleSheet(QString());  // the other tests keep the plain look
}

// What a thread keeps for itself (the toolkit's data for it among them) goes after its work
// returned. Joining the returned workers waits for that, so that a program ending right after
// its last worker returned finds nothing half freed.
TEST(Workers, JoiningTheReturnedWaitsForTheirThreadsToEnd) {
  // Static because the local struct below may not use automatic variables of the test.
  static std::atomic<bool> tornDown{false};
  struct KeptByTheThread {
    ~KeptByTheThread() {
      // Stretches the thread's teardown past the return of its work: a join that came back early
      // would find tornDown still false.
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
      tornDown = true;
    }
  };
  ui::StartWorker([] {
    // Created when the worker gets here and destroyed as its thread exits, after the lambda has
    // returned.
    thread_local KeptByTheThread kept;
    (void)kept;
  });
  ASSERT_TRUE(WaitFor([] { return ui::RunningWorkers() == 0; }));
  ui::JoinEndedWorkers();
  EXPECT_TRUE(tornDown);
}

}  // namespace
}  // namespace sample
