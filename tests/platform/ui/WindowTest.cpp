/*
 * Tests windows built from dialog templates: geometry, controls, modal and modeless use,
 * activation, child pages, keyboard rules and the input hook. The tests call the window on the UI
 * thread and read what it did from the records that SampleWindow keeps. RunModal and message boxes
 * block, so the code that ends them is queued with Soon and runs inside the nested loop.
 * Activation and icons arrive later through events and are waited for, while keys and mouse
 * presses sent by QTest are handled before the call returns.
 */
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <algorithm>
#include <cstdlib>
#include <string>

#include "SampleWindow.h"
#include "TestSupport.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/Worker.h"
#include "platform/ui/grid/ReportGrid.h"

namespace sample {
namespace {

struct UnitsCase {
  int units;
  int x;
  int y;
  // Lets a failure name the case by its units instead of dumping the bytes of the struct.
  friend void PrintTo(const UnitsCase& c, std::ostream* out) { *out << c.units; }
};

class DialogUnits : public ::testing::TestWithParam<UnitsCase> {};

TEST_P(DialogUnits, RoundLikeMulDiv) {
  EXPECT_EQ(ui::DialogUnitsToPixelsX(GetParam().units), GetParam().x);
  EXPECT_EQ(ui::DialogUnitsToPixelsY(GetParam().units), GetParam().y);
}

INSTANTIATE_TEST_SUITE_P(Table, DialogUnits,
                         ::testing::Values(UnitsCase{0, 0, 0}, UnitsCase{1, 2, 2},
                                           UnitsCase{7, 11, 11}, UnitsCase{55, 83, 89},
                                           UnitsCase{673, 1010, 1094}, UnitsCase{301, 452, 489},
                                           UnitsCase{-7, -11, -11}),
                         [](const ::testing::TestParamInfo<UnitsCase>& info) {
                           int units = info.param.units;
                           // Test names may not hold a minus sign, so it is spelled out: -7
                           // becomes Minus7 and 673 becomes Units673.
                           return (units < 0 ? "Minus" : "Units") + std::to_string(std::abs(units));
                         });

class WindowLayer : public LayerTest {};

TEST_F(WindowLayer, TemplateGeometryBecomesPixels) {
  SampleWindow window;
  window.CreateModeless(nullptr);
  // The template's 673 by 301 units describe the client area, so 1010 by 489 leaves out any window
  // frame.
  EXPECT_EQ(window.ClientRect(), (ui::Rect{0, 0, 1010, 489}));
  EXPECT_EQ(window.Widget()->size(), QSize(1010, 489));
  // 7,42 330x24 and 40,7 111x14 in dialog units
  EXPECT_EQ(window.ControlRect(kFrame), (ui::Rect{11, 68, 495, 39}));
  EXPECT_EQ(window.ControlRect(kDigits), (ui::Rect{60, 11, 167, 23}));
  ASSERT_FALSE(window.sizes.empty());
  EXPECT_EQ(window.sizes.front(), std::make_pair(1010, 489));
}

TEST_F(WindowLayer, ControlsAreFoundByIdWithTheirTemplateState) {
  SampleWindow window;
  window.CreateModeless(nullptr);
  for (int id : {kDigits, kPassword, kNotes, kChatInput, kRemember, kGrid, kSubmit, kPlain,
                 kPicture, kLabel, kFrame, kLink, kProgress, kTabs, kHidden, kDisabled}) {
    EXPECT_TRUE(window.HasControl(id)) << id;
  }
  EXPECT_FALSE(window.HasControl(4242));
  EXPECT_EQ(window.Text(4242), u"");  // unknown ids are ignored, not fatal
  window.SetText(4242, u"x");
  EXPECT_EQ(window.Text(kPlain), u"免费注册");
  EXPECT_EQ(window.Text(kFrame), u"条件筛选");
  EXPECT_FALSE(window.IsControlVisible(kHidden));
  // The window itself is not shown, so this is the control's own state and not whether it can be
  // seen on screen.
  EXPECT_TRUE(window.IsControlVisible(kPlain));
  EXPECT_FALSE(window.IsEnabled(kDisabled));
  // The report grid sits at its row's geometry: 7,70 334x100 in dialog units.
  EXPECT_EQ(window.Grid(kGrid).Widget(), window.ControlWidget(kGrid));
  // Width and height are converted on their own: 100 units are 162.5, so 163, whereas converting
  // top and bottom first would give 276 - 114 = 162.
  EXPECT_EQ(window.ControlRect(kGrid), (ui::Rect{11, 114, 501, 163}));
  // Typed access is stricter than Text: an id that names another kind of control throws.
  EXPECT_THROW(window.Grid(kTabs), std::out_of_range);
  EXPECT_THROW(window.Tabs(kPlain), std::out_of_range);
  EXPECT_NO_THROW(window.Tabs(kTabs));
}

TEST_F(WindowLayer, ModalRunReturnsTheEndCodeAndRunsInitEachTime) {
  SampleWindow window;
  // EndDialog is queued so that it runs once the modal loop is up, not during the init call.
  window.onInit = [&] { Soon([&] { window.EndDialog(7); }); };
  EXPECT_EQ(window.RunModal(), 7);
  EXPECT_FALSE(window.IsVisible());
  window.onInit = [&] {
    Soon([&] {
      // The click takes effect before EndDialog is reached, so the command is recorded within this
      // run.
      window.Click(kSubmit);
      window.EndDialog(3);
    });
  };
  EXPECT_EQ(window.RunModal(), 3);
  EXPECT_EQ(window.initCount, 2);
  EXPECT_EQ(window.commands, std::vector<int>{kSubmit});
}

TEST_F(WindowLayer, EndDialogInsideAMessageBoxEndsTheRunAfterTheBoxLastCodeWins) {
  // The version check: the "up to date" end arrives while the question box is open; the answer
  // to the box ends the run again, and that code is the one returned.
  SampleWindow window;
  window.onRecord = [&](unsigned, ui::WParam, ui::LParam lParam) {
    if (lParam == 1) {
      // Blocks here while its nested loop handles the second message, which calls EndDialog(0);
      // EndDialog(1) follows only when the box is answered.
      ui::ShowMessageBox(u"检测到新版本", u"自动更新", ui::MessageBoxButtons::OkCancel);
      window.EndDialog(1);
    } else {
      window.EndDialog(0);
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      // Queued so that the click comes after this handler has returned. Which button it is does
      // not matter, as the answer is ignored.
      if (box) Soon([box] { box->buttons().front()->click(); });
    }
  };
  window.onInit = [&] {
    // Both are posted before the modal loop starts, so the message with lParam 1 is handled first
    // and opens the box.
    window.Post(kRecordMessage, 0, 1);
    window.Post(kRecordMessage, 0, 0);
  };
  EXPECT_EQ(window.RunModal(), 1);
  EXPECT_EQ(window.handled.size(), 2u);
}

TEST_F(WindowLayer, ModalRunIsOwnedByTheMainWindowAndModalToItOnly) {
  SampleWindow mainWindow;
  mainWindow.CreateModeless(nullptr);
  ui::Application::SetMainWindow(&mainWindow);
  SampleWindow dialog(PopupTemplate());
  bool ownedAndModal = false;
  dialog.onInit = [&] {
    Soon([&] {
      ownedAndModal = dialog.Widget()->parentWidget() == mainWindow.Widget() &&
                      dialog.Widget()->windowModality() == Qt::WindowModal;
      dialog.EndDialog(0);
    });
  };
  dialog.RunModal();
  EXPECT_TRUE(ownedAndModal);
}

TEST_F(WindowLayer, ModelessWindowsAreOwnedOrTopLevel) {
  SampleWindow owner;
  owner.CreateModeless(nullptr);
  SampleWindow owned(PopupTemplate());
  // An owned window has its owner as Qt parent but stays a window of its own, unlike the child
  // pages further down.
  owned.CreateModeless(&owner);
  SampleWindow alone(PopupTemplate());
  alone.CreateModeless(nullptr);
  EXPECT_TRUE(owned.Widget()->isWindow());
  EXPECT_EQ(owned.Widget()->parentWidget(), owner.Widget());
  EXPECT_TRUE(alone.Widget()->isWindow());
  EXPECT_EQ(alone.Widget()->parentWidget(), nullptr);  // its own taskbar entry
  EXPECT_FALSE(owned.IsVisible());                     // the template has no ds::Visible
  EXPECT_EQ(owned.initCount, 1);
}

TEST_F(WindowLayer, ShowHideCentreAndTitle) {
  SampleWindow owner;
  owner.CreateModeless(nullptr);
  owner.Show();
  SampleWindow popup(PopupTemplate());
  popup.CreateModeless(&owner);
  popup.Show();
  EXPECT_TRUE(popup.IsVisible());
  popup.CenterOver(owner);
  QPoint popupCentre = popup.Widget()->frameGeometry().center();
  QPoint ownerCentre = owner.Widget()->frameGeometry().center();
  // The Manhattan length adds the distances in x and y, so 2 allows a pixel of rounding in each
  // direction.
  EXPECT_LE((popupCentre - ownerCentre).manhattanLength(), 2);
  popup.Hide();
  EXPECT_FALSE(popup.IsVisible());
  popup.ShowRestored();
  EXPECT_TRUE(popup.IsVisible());
  owner.SetTitle(u"聊天窗口");
  EXPECT_EQ(owner.Title(), u"聊天窗口");
  EXPECT_EQ(owner.Widget()->windowTitle(), QStringLiteral("聊天窗口"));
}

// The icon is decoded on a worker; a window that is gone by then simply never gets it.
TEST_F(WindowLayer, TheIconArrivesAfterTheWindowIsBuilt) {
  SampleWindow window;
  window.CreateModeless(nullptr);
  window.SetIcon(":/korvana/skin/check.png");
  ASSERT_TRUE(WaitFor([&] { return !window.Widget()->windowIcon().isNull(); }));
  EXPECT_EQ(window.Widget()->windowIcon().availableSizes(), QList<QSize>{QSize(13, 13)});
  {
    SampleWindow brief;
    brief.CreateModeless(nullptr);
    // The window ends at the closing brace while the worker may still be decoding; the worker must
    // then finish without it.
    brief.SetIcon(":/korvana/skin/check.png");
  }
  EXPECT_TRUE(WaitFor([] { return ui::RunningWorkers() == 0; }));
}

// Only a shown window that is not the active one asks; a hidden one has no entry to mark.
TEST_F(WindowLayer, OnlyAnInactiveShownWindowAsksForAttention) {
  SampleWindow first(PopupTemplate());
  first.CreateModeless(nullptr);
  SampleWindow second(PopupTemplate());
  second.CreateModeless(nullptr);
  EXPECT_FALSE(first.RequestAttention());

  first.ShowRestored();
  ASSERT_TRUE(WaitFor([&] { return first.IsActive(); }));
  EXPECT_FALSE(first.RequestAttention());

  second.ShowRestored();
  // Both sides are awaited: the checks below need first to have lost the activation, not just
  // second to have gained it.
  ASSERT_TRUE(WaitFor([&] { return second.IsActive() && !first.IsActive(); }));
  EXPECT_TRUE(first.RequestAttention());
  EXPECT_FALSE(second.RequestAttention());

  second.Widget()->showMinimized();
  // A minimised window is no longer active but still counts as shown, so the window that answered
  // false above now answers true.
  EXPECT_TRUE(second.RequestAttention());
}

// Each time the window becomes the active one, and only then: losing the activation is no
// activation.
TEST_F(WindowLayer, ActivationReachesTheWindowEachTimeItBecomesActive) {
  SampleWindow first;
  first.CreateModeless(nullptr);
  SampleWindow second;
  second.CreateModeless(nullptr);
  first.ShowRestored();
  ASSERT_TRUE(WaitFor([&] { return first.IsActive(); }));
  EXPECT_EQ(first.activateCount, 1);
  second.ShowRestored();
  ASSERT_TRUE(WaitFor([&] { return second.IsActive() && !first.IsActive(); }));
  // first was deactivated in between, which must not raise its count; only BringToFront below
  // takes it to 2.
  EXPECT_EQ(first.activateCount, 1);
  EXPECT_EQ(second.activateCount, 1);
  first.BringToFront();
  ASSERT_TRUE(WaitFor([&] { return first.IsActive(); }));
  EXPECT_EQ(first.activateCount, 2);
}

TEST_F(WindowLayer, ChildPagesLiveInTheParentsClientArea) {
  SampleWindow parent;
  parent.CreateModeless(nullptr);
  SampleWindow page(PageTemplate());
  page.CreateChild(&parent);
  EXPECT_FALSE(page.Widget()->isWindow());
  EXPECT_EQ(page.Widget()->parentWidget(), parent.Widget());
  EXPECT_FALSE(page.IsVisible());
  // The parent's client area is 1010 pixels wide, so a page from x = 110 with width 900 reaches
  // exactly to its right edge.
  page.Move({110, 0, 900, 489});
  EXPECT_EQ(page.sizes.back(), std::make_pair(900, 489));  // reported also while hidden
  page.Show();
  EXPECT_TRUE(page.IsVisible());
  EXPECT_EQ(page.Widget()->geometry(), QRect(110, 0, 900, 489));
}

class DialogKeys : public LayerTest {
 protected:
  void SetUp() override {
    window.CreateModeless(nullptr);
    window.Show();
  }
  void Press(int id, Qt::Key key) { QTest::keyClick(window.ControlWidget(id), key); }
  SampleWindow window;
};

TEST_F(DialogKeys, EnterInAnEditClicksTheDefaultButton) {
  window.Focus(kDigits);
  Press(kDigits, Qt::Key_Return);
  // Key_Enter is the key on the number pad; it has to act like Return.
  Press(kPassword, Qt::Key_Enter);
  EXPECT_EQ(window.commands, (std::vector<int>{kSubmit, kSubmit}));
  EXPECT_EQ(window.okCount, 0);
}

TEST_F(DialogKeys, EnterOnAFocusedPushButtonClicksThatButton) {
  window.Focus(kPlain);
  Press(kPlain, Qt::Key_Return);
  EXPECT_EQ(window.commands, std::vector<int>{kPlain});
}

// A disabled default button still uses up Enter: the dialog neither clicks it nor falls back to
// OnOk, as a dialog without any button does.
TEST_F(DialogKeys, EnterWithADisabledDefaultButtonDoesNothing) {
  window.Enable(kSubmit, false);
  Press(kDigits, Qt::Key_Return);
  EXPECT_TRUE(window.commands.empty());
  EXPECT_EQ(window.okCount, 0);
}

TEST_F(DialogKeys, MultiLineEditsKeepEnterOnlyWithWantReturn) {
  // The chat input (no want-return) leaves Enter to the dialog; a want-return edit keeps it.
  Press(kChatInput, Qt::Key_Return);
  EXPECT_EQ(window.commands, std::vector<int>{kSubmit});
  EXPECT_EQ(window.Text(kChatInput), u"");
  auto* notes = qobject_cast<QPlainTextEdit*>(window.ControlWidget(kNotes));
  // The template makes this edit read-only, which would reject the typed letters.
  notes->setReadOnly(false);
  QTest::keyClicks(notes, "a");
  Press(kNotes, Qt::Key_Return);
  QTest::keyClicks(notes, "b");
  EXPECT_EQ(window.commands.size(), 1u);
  // A line break typed in the widget comes back from Text as carriage return plus line feed.
  EXPECT_EQ(window.Text(kNotes), u"a\r\nb");
}

TEST_F(DialogKeys, EscAndTheCloseBoxCancelAndOnlyHideAModelessWindow) {
  Press(kDigits, Qt::Key_Escape);
  EXPECT_EQ(window.cancelCount, 1);
  EXPECT_FALSE(window.IsVisible());
  EXPECT_TRUE(window.Exists());
  window.Show();
  // Closing goes through OnCancel just like Escape, so the count reaches 2 and the window is
  // hidden but kept.
  window.Widget()->close();
  EXPECT_EQ(window.cancelCount, 2);
  EXPECT_FALSE(window.IsVisible());
  EXPECT_TRUE(window.Exists());
}

TEST_F(DialogKeys, EnterAndEscEndAModalRunWithoutButtons) {
  SampleWindow dialog(PopupTemplate());
  // The popup template has no button, so Enter finds no default to click and OnOk ends the run
  // with kOk.
  dialog.onInit = [&] { Soon([&] { QTest::keyClick(dialog.Widget(), Qt::Key_Return); }); };
  EXPECT_EQ(dialog.RunModal(), ui::kOk);
  dialog.onInit = [&] { Soon([&] { QTest::keyClick(dialog.Widget(), Qt::Key_Escape); }); };
  EXPECT_EQ(dialog.RunModal(), ui::kCancel);
  dialog.onInit = [&] { Soon([&] { dialog.Widget()->close(); }); };
  EXPECT_EQ(dialog.RunModal(), ui::kCancel);
}

TEST_F(DialogKeys, EnterAndEscInAPageGoToTheWindowAroundIt) {
  SampleWindow page(PageTemplate());
  page.CreateChild(&window);
  page.Show();
  QTest::keyClick(page.ControlWidget(kDigits), Qt::Key_Return);
  // The page has a push button but no default one; Enter goes on to the outer window and clicks
  // its kSubmit.
  EXPECT_EQ(window.commands, std::vector<int>{kSubmit});
  EXPECT_EQ(page.okCount, 0);
  QTest::keyClick(page.ControlWidget(kDigits), Qt::Key_Escape);
  EXPECT_EQ(page.cancelCount, 0);
  EXPECT_EQ(window.cancelCount, 1);
}

class Hook : public DialogKeys {};

TEST_F(Hook, SeesEnterWithTheTargetControlAndSwallowsWhenTold) {
  // Matches Enter in kDigits alone, so the press in kPassword further down shows that other keys
  // still get through.
  window.swallow = [&](const ui::InputMessage& m) {
    return m.kind == ui::InputKind::KeyDown && m.key == ui::Key::Enter && m.controlId == kDigits;
  };
  Press(kDigits, Qt::Key_Return);
  EXPECT_TRUE(window.commands.empty()) << "swallowed Enter must not reach the default button";
  ASSERT_FALSE(window.hooked.empty());
  const ui::InputMessage& first = window.hooked.front();
  EXPECT_EQ(first.kind, ui::InputKind::KeyDown);
  EXPECT_EQ(first.key, ui::Key::Enter);
  EXPECT_EQ(first.controlId, kDigits);
  EXPECT_EQ(first.target, &window);
  Press(kPassword, Qt::Key_Return);  // not told to swallow this one
  EXPECT_EQ(window.commands, std::vector<int>{kSubmit});
}

TEST_F(Hook, SwallowedRightButtonPressesNeverReachTheControl) {
  auto* edit = qobject_cast<QLineEdit*>(window.ControlWidget(kDigits));
  struct Counter : QObject {
    int rightPresses = 0;
    bool eventFilter(QObject*, QEvent* event) override {
      if (event->type() == QEvent::MouseButtonPress &&
          static_cast<QMouseEvent*>(event)->button() == Qt::RightButton) {
        ++rightPresses;
      }
      return false;
    }
  } counter;
  // Qt asks the filter installed last first, so a count of 0 means the press was stopped before it
  // came to the edit's filters at all.
  edit->installEventFilter(&counter);
  // A quick second press arrives as a double click, so both kinds are swallowed.
  window.swallow = [](const ui::InputMessage& m) {
    return m.kind == ui::InputKind::RightButtonDown ||
           m.kind == ui::InputKind::RightButtonDoubleClick;
  };
  QTest::mousePress(edit, Qt::RightButton, {}, QPoint(5, 5));
  QTest::mouseRelease(edit, Qt::RightButton, {}, QPoint(5, 5));
  EXPECT_EQ(counter.rightPresses, 0);
  window.swallow = nullptr;
  QTest::mousePress(edit, Qt::RightButton, {}, QPoint(5, 5));
  QTest::mouseRelease(edit, Qt::RightButton, {}, QPoint(5, 5));
  EXPECT_EQ(counter.rightPresses, 1);
  ASSERT_FALSE(window.hooked.empty());
  auto press = std::find_if(window.hooked.begin(), window.hooked.end(),
                            [](const auto& m) { return m.kind == ui::InputKind::RightButtonDown; });
  ASSERT_NE(press, window.hooked.end());
  EXPECT_EQ(press->controlId, kDigits);
  // Positions are relative to the window: with the edit at 60,11 the point 5,5 becomes 65,16.
  QPoint expected = edit->mapTo(window.Widget(), QPoint(5, 5));
  EXPECT_EQ(press->position, (ui::Point{expected.x(), expected.y()}));
}

TEST_F(Hook, SeesEachMessageOnceInnermostWindowFirst) {
  SampleWindow page(PageTemplate());
  page.CreateChild(&window);
  page.Show();
  // Both callbacks append to one list, which gives the order of the calls; they return false so
  // that the message goes on.
  std::vector<const ui::Window*> order;
  page.swallow = [&](const ui::InputMessage&) {
    order.push_back(&page);
    return false;
  };
  window.swallow = [&](const ui::InputMessage&) {
    order.push_back(&window);
    return false;
  };
  QTest::keyPress(page.ControlWidget(kDigits), Qt::Key_A);
  EXPECT_EQ(order, (std::vector<const ui::Window*>{&page, &window}));
  ASSERT_EQ(window.hooked.size(), 1u);
  EXPECT_EQ(window.hooked[0].target, &page);  // the outer hook is told whose control it is
  EXPECT_EQ(window.hooked[0].controlId, kDigits);
  // The page now takes every message, so neither the outer hook nor the edit gets the B.
  page.swallow = [&](const ui::InputMessage&) { return true; };
  window.hooked.clear();
  QTest::keyPress(page.ControlWidget(kDigits), Qt::Key_B);
  EXPECT_TRUE(window.hooked.empty()) << "a page's swallow hides the message from its parent";
  EXPECT_EQ(page.Text(kDigits), u"a");
}

}  // namespace
}  // namespace sample
