/*
 * Drives the controls of a sample window as a member would, with keys, mouse clicks, pastes and
 * input method events, and compares what the window layer reports with the state of the Qt widgets
 * beneath. The window records the commands its controls run, and the tests read that list to see
 * which clicks counted and in what order. Link tests swap in an opener that collects addresses, so
 * no browser starts. Menu tests queue their input first, because TrackPopupMenu returns only once
 * the menu has closed.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QClipboard>
#include <QGroupBox>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QTabBar>
#include <QToolButton>

#include "SampleWindow.h"
#include "TestSupport.h"
#include "platform/ui/Link.h"
#include "platform/ui/Menu.h"
#include "platform/ui/TabBar.h"
#include "platform/ui/Worker.h"

namespace sample {
namespace {

// Each test gets its own fixture and so a fresh window: text, check marks and recorded commands do
// not carry over.
class Controls : public LayerTest {
 protected:
  void SetUp() override {
    window.CreateModeless(nullptr);
    window.Show();
  }
  // Gives null when the control is missing or is another kind of widget, so a test that expects a
  // certain Qt class fails on its ASSERT_NE.
  template <typename Widget>
  Widget* As(int id) {
    return qobject_cast<Widget*>(window.ControlWidget(id));
  }
  SampleWindow window;
};

TEST_F(Controls, DigitsOnlyEditRefusesLettersTypedOrPasted) {
  auto* edit = As<QLineEdit>(kDigits);
  ASSERT_NE(edit, nullptr);
  // Typed keys arrive one at a time, so a and x are refused singly and the digits around them
  // stay: 1380.
  QTest::keyClicks(edit, "13a8x0");
  EXPECT_EQ(window.Text(kDigits), u"1380");
  // A paste is taken whole or not at all: the 99 of 99b is not kept.
  QApplication::clipboard()->setText(QStringLiteral("99b"));
  edit->paste();
  EXPECT_EQ(window.Text(kDigits), u"1380");
  QApplication::clipboard()->setText(QStringLiteral("２"));  // a full-width digit is no digit
  edit->paste();
  EXPECT_EQ(window.Text(kDigits), u"1380");
  // Digits alone are inserted at the cursor, which is at the end: 1380 and 0013 give 13800013,
  // leading zeros included.
  QApplication::clipboard()->setText(QStringLiteral("0013"));
  edit->paste();
  EXPECT_EQ(window.Text(kDigits), u"13800013");
}

// What an input method (fcitx5, ibus) hands an edit: a preedit while the member composes, then
// the committed text. The edits must take the commit like typed text, digits-only rules included.
TEST_F(Controls, InputMethodCommitArrivesInEditsAndDigitsOnlyKeepsItsRule) {
  struct Case {
    int id;
    QString committed;
    std::u16string expected;
  };
  const Case cases[] = {
      {kChatInput, QStringLiteral("你好，这个任务还在吗？"), u"你好，这个任务还在吗？"},
      {kDigits, QStringLiteral("九十九"), u""},
      {kDigits, QStringLiteral("99"), u"99"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.committed.toStdString());
    // Two cases share the digits field, so text left by one would show up in the next.
    window.SetText(c.id, u"");
    QWidget* edit = window.ControlWidget(c.id);
    ASSERT_NE(edit, nullptr);
    ASSERT_TRUE(edit->testAttribute(Qt::WA_InputMethodEnabled));
    edit->setFocus();
    // Sent straight to the widget, so the test needs no input method running on the machine.
    QInputMethodEvent composing(QStringLiteral("ni'hao"), {});
    QApplication::sendEvent(edit, &composing);
    EXPECT_EQ(window.Text(c.id), u"");  // a preedit is not text yet
    QInputMethodEvent commit;
    commit.setCommitString(c.committed);
    QApplication::sendEvent(edit, &commit);
    EXPECT_EQ(window.Text(c.id), c.expected);
  }
}

TEST_F(Controls, PasswordEditHidesItsCharacters) {
  EXPECT_EQ(As<QLineEdit>(kPassword)->echoMode(), QLineEdit::Password);
  QTest::keyClicks(As<QLineEdit>(kPassword), "s3cret");
  EXPECT_EQ(window.Text(kPassword), u"s3cret");
}

TEST_F(Controls, ReadOnlyMultiLineEditShowsLinesAndRefusesTyping) {
  auto* notes = As<QPlainTextEdit>(kNotes);
  ASSERT_NE(notes, nullptr);
  // Both kinds of line break are accepted and count as one break each, but the text reads back
  // with \r\n throughout. A caller that compares text must expect that form.
  window.SetText(kNotes, u"第一行\r\n第二行\n第三行");
  EXPECT_EQ(notes->blockCount(), 3);
  EXPECT_EQ(window.Text(kNotes), u"第一行\r\n第二行\r\n第三行");
  QTest::keyClicks(notes, "x");
  EXPECT_EQ(window.Text(kNotes), u"第一行\r\n第二行\r\n第三行");
  EXPECT_EQ(notes->verticalScrollBarPolicy(), Qt::ScrollBarAsNeeded);
  EXPECT_EQ(notes->lineWrapMode(), QPlainTextEdit::NoWrap);
  EXPECT_EQ(As<QPlainTextEdit>(kChatInput)->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
}

TEST_F(Controls, ServerTextIsAlwaysPlainText) {
  // The markup must come back character for character; read as rich text, the tags would vanish
  // and the image would be looked up on disk.
  const std::u16string markup = u"<b>粗体</b><img src=\"file:///etc/passwd\">";
  window.SetText(kLabel, markup);
  window.SetText(kFrame, markup);
  window.SetText(kLink, markup);
  auto* label = As<QLabel>(kLabel);
  EXPECT_EQ(label->textFormat(), Qt::PlainText);
  EXPECT_EQ(window.Text(kLabel), markup);
  EXPECT_EQ(As<QLabel>(kLink)->textFormat(), Qt::PlainText);
  EXPECT_EQ(window.Text(kFrame), markup);
}

TEST_F(Controls, ButtonsRunTheirCommandsOnClick) {
  QTest::mouseClick(window.ControlWidget(kPlain), Qt::LeftButton);
  window.Click(kSubmit);
  window.Click(kDisabled);  // a disabled button cannot be clicked
  window.Click(kHidden);    // a hidden one can, as a simulated click
  // The order is the order of the clicks, and kDisabled is absent because its click ran nothing.
  EXPECT_EQ(window.commands, (std::vector<int>{kPlain, kSubmit, kHidden}));
}

TEST_F(Controls, PostClickClicksLater) {
  window.PostClick(kPlain);
  // Nothing may have run yet: the click waits for the event loop, which turns only inside WaitFor.
  EXPECT_TRUE(window.commands.empty());
  ASSERT_TRUE(WaitFor([&] { return !window.commands.empty(); }));
  EXPECT_EQ(window.commands, std::vector<int>{kPlain});
}

TEST_F(Controls, CheckBoxTogglesBeforeItsCommand) {
  bool checkedInCommand = false;
  // The handler reads the box while the command runs, so it shows whether the new state was
  // already in place at that moment.
  window.OnCommand(kRemember, [&] { checkedInCommand = window.IsChecked(kRemember); });
  EXPECT_FALSE(window.IsChecked(kRemember));
  QTest::mouseClick(window.ControlWidget(kRemember), Qt::LeftButton);
  EXPECT_TRUE(checkedInCommand);
  EXPECT_TRUE(window.IsChecked(kRemember));
}

TEST_F(Controls, PictureButtonIsDrawnPressedOnlyWhenTheProgramChecksIt) {
  window.SetPicture(kPicture, ":/korvana/skin/check.png", 13, 13);
  auto* button = As<QToolButton>(kPicture);
  ASSERT_NE(button, nullptr);
  EXPECT_EQ(button->toolButtonStyle(), Qt::ToolButtonTextUnderIcon);
  EXPECT_FALSE(button->icon().isNull());
  EXPECT_EQ(button->iconSize(), QSize(13, 13));
  window.SetChecked(kPicture, true);
  // Either Qt state draws the button pressed, so the test accepts both.
  EXPECT_TRUE(button->isDown() || button->isChecked());
  QTest::mouseClick(button, Qt::LeftButton);  // the click runs the command, keeps the state
  EXPECT_TRUE(window.IsChecked(kPicture));
  window.SetChecked(kPicture, false);
  // The same from the other side: a click on an unchecked button does not check it.
  QTest::mouseClick(button, Qt::LeftButton);
  EXPECT_FALSE(window.IsChecked(kPicture));
  EXPECT_EQ(window.commands, (std::vector<int>{kPicture, kPicture}));
  // A plain push button takes a picture too (the navigation strip's buttons do).
  window.SetPicture(kPlain, ":/korvana/skin/check.png", 13, 13);
  EXPECT_EQ(As<QToolButton>(kPlain)->toolButtonStyle(), Qt::ToolButtonTextUnderIcon);
}

TEST_F(Controls, GroupBoxNeverTakesTheClicksOfTheControlsItFrames) {
  // The group box comes after the edit in the table, as in the task hall's template.
  auto* frame = qobject_cast<QGroupBox*>(window.ControlWidget(kFrame));
  EXPECT_TRUE(frame->testAttribute(Qt::WA_TransparentForMouseEvents));
  QWidget* parent = window.Widget();
  // Qt stacks later children above earlier ones, so the lower index puts the frame beneath the
  // edit although the table lists it after.
  EXPECT_LT(parent->children().indexOf(frame),
            parent->children().indexOf(window.ControlWidget(kDigits)));
}

TEST_F(Controls, FocusIsSetAndReadById) {
  window.Focus(kPassword);
  EXPECT_EQ(window.FocusedControl(), kPassword);
  window.Focus(kNotes);
  EXPECT_EQ(window.FocusedControl(), kNotes);
}

TEST_F(Controls, ProgressBarHoldsRangeAndPosition) {
  auto* bar = As<QProgressBar>(kProgress);
  EXPECT_EQ(bar->minimum(), 0);
  EXPECT_EQ(bar->maximum(), 100);
  window.SetProgressPos(kProgress, 37);
  EXPECT_EQ(window.ProgressPos(kProgress), 37);
  // A position beyond the range is held at its end: 140 becomes 100.
  window.SetProgressPos(kProgress, 140);
  EXPECT_EQ(window.ProgressPos(kProgress), 100);
  // The range has to be widened first; under the old limit of 100 the position 500 would be cut.
  window.SetProgressRange(kProgress, 0, 1000);
  window.SetProgressPos(kProgress, 500);
  EXPECT_EQ(bar->value(), 500);
}

TEST_F(Controls, TabBarNotifiesOnlyTheMembersChoice) {
  ui::TabBar& tabs = window.Tabs(kTabs);
  tabs.InsertTab(0, u"今日任务");
  tabs.InsertTab(1, u"历史任务");
  int notified = 0;
  // Registered after the tabs are inserted, so the count starts at 0 whatever the inserts did to
  // the selection.
  tabs.OnSelectionChanged([&] { ++notified; });
  EXPECT_EQ(tabs.Selected(), 0);
  EXPECT_EQ(tabs.Count(), 2);
  EXPECT_EQ(tabs.TabText(1), u"历史任务");
  // Stands for the member's click, so unlike Select it notifies.
  tabs.ClickTab(1);
  EXPECT_EQ(notified, 1);
  EXPECT_EQ(tabs.Selected(), 1);
  tabs.Select(0);  // the program's own change
  EXPECT_EQ(notified, 1);
  auto* bar = As<QTabBar>(kTabs);
  QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(1).center());
  EXPECT_EQ(notified, 2);
  EXPECT_EQ(tabs.Selected(), 1);
  // A disabled bar ignores the simulated click as well as the real one, so the count stays at 2
  // and the second tab stays selected.
  window.Enable(kTabs, false);
  tabs.ClickTab(0);
  QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(0).center());
  EXPECT_EQ(notified, 2);
  EXPECT_EQ(tabs.Selected(), 1);
}

struct AddressCase {
  const char* name;
  const char16_t* url;
  bool web;
  // Found by GoogleTest through the argument type, so a failure names the case instead of dumping
  // its bytes.
  friend void PrintTo(const AddressCase& c, std::ostream* out) { *out << c.name; }
};

class WebAddress : public ::testing::TestWithParam<AddressCase> {};

TEST_P(WebAddress, OnlyHttpAndHttpsWithAHostOpen) {
  EXPECT_EQ(ui::IsWebAddress(GetParam().url), GetParam().web);
}

// This check is strict and mends nothing: a missing scheme or a leading space is refused here,
// while OpenLink accepts both after tidying the address. Only the case of the scheme is ignored.
INSTANTIATE_TEST_SUITE_P(
    Table, WebAddress,
    ::testing::Values(AddressCase{"Http", u"http://127.0.0.1:9501/", true},
                      AddressCase{"Https", u"https://www.example.com/a?b=c", true},
                      AddressCase{"UpperCaseScheme", u"HTTPS://Example.com", true},
                      AddressCase{"File", u"file:///etc/passwd", false},
                      AddressCase{"Javascript", u"javascript:alert(1)", false},
                      AddressCase{"MixedCaseJavascript", u"JavaScript:alert(1)", false},
                      AddressCase{"Ftp", u"ftp://example.com/", false},
                      AddressCase{"NoScheme", u"www.example.com", false},
                      AddressCase{"NoHost", u"http://", false}, AddressCase{"Empty", u"", false},
                      AddressCase{"LeadingSpace", u" http://example.com", false}),
    [](const ::testing::TestParamInfo<AddressCase>& info) { return std::string(info.param.name); });

struct WrittenCase {
  const char* name;
  const char16_t* written;
  const char16_t* opened;  // nullptr: refused
  friend void PrintTo(const WrittenCase& c, std::ostream* out) { *out << c.name; }
};

class WrittenAddress : public ::testing::TestWithParam<WrittenCase> {
 protected:
  void SetUp() override {
    // Collects the address instead of opening it. The lambda holds this fixture's pointer, so
    // TearDown has to drop it before the fixture is destroyed.
    ui::SetLinkOpener([this](const std::u16string& url) { opened.push_back(url); });
  }
  void TearDown() override { ui::SetLinkOpener({}); }
  std::vector<std::u16string> opened;
};

// Settings and members write addresses without a scheme, or with blanks around or inside; those
// open as http://, or encoded, and a scheme that is not http or https still opens nothing.
TEST_P(WrittenAddress, OpensAsHttpWhenNoSchemeIsGiven) {
  const WrittenCase& c = GetParam();
  // The return value and the opener must agree: true goes with exactly one opened address, false
  // with none.
  EXPECT_EQ(ui::OpenLink(c.written), c.opened != nullptr);
  if (c.opened == nullptr) {
    EXPECT_TRUE(opened.empty());
  } else {
    EXPECT_EQ(opened, std::vector<std::u16string>{c.opened});
  }
}

// In HostAndPort the text before the colon has the form of a scheme, yet it must be read as a
// host, while mailto: must still be refused. The wide blank U+3000 is trimmed at the ends like a
// space; inside it becomes its three UTF-8 bytes, %E3%80%80.
INSTANTIATE_TEST_SUITE_P(
    Table, WrittenAddress,
    ::testing::Values(
        WrittenCase{"Host", u"www.example.com", u"http://www.example.com"},
        WrittenCase{"HostAndPath", u"shop.example.com/a?b=1", u"http://shop.example.com/a?b=1"},
        WrittenCase{"HostAndPort", u"www.example.com:8080/x", u"http://www.example.com:8080/x"},
        WrittenCase{"Https", u"https://example.com/", u"https://example.com/"},
        // Blanks at the ends go; blanks inside are encoded, as a browser sends them.
        WrittenCase{"SchemeAndBlankAtTheEnd", u"https://shop.example.com ",
                    u"https://shop.example.com"},
        WrittenCase{"HostAmongBlanks", u"\t shop.example.com\u3000", u"http://shop.example.com"},
        WrittenCase{"BlanksInside", u" https://shop.example.com/my shop?q=a\u3000b ",
                    u"https://shop.example.com/my%20shop?q=a%E3%80%80b"},
        WrittenCase{"JavascriptAmongBlanks", u" javascript:alert(1) ", nullptr},
        WrittenCase{"Javascript", u"javascript:alert(1)", nullptr},
        WrittenCase{"File", u"file:///etc/passwd", nullptr},
        WrittenCase{"Mailto", u"mailto:a@example.com", nullptr}, WrittenCase{"Empty", u"", nullptr},
        WrittenCase{"Blank", u"   ", nullptr}),
    [](const ::testing::TestParamInfo<WrittenCase>& info) { return std::string(info.param.name); });

class LinkControl : public Controls {
 protected:
  void SetUp() override {
    // The base class creates and shows the window that the link tests click.
    Controls::SetUp();
    ui::SetLinkOpener([this](const std::u16string& url) { opened.push_back(url); });
  }
  void TearDown() override {
    // The opener goes first, while the list it writes to still exists.
    ui::SetLinkOpener({});
    Controls::TearDown();
  }
  std::vector<std::u16string> opened;
};

// The first click opens the caption from the template. Once a target is set it wins, though the
// caption has not changed.
TEST_F(LinkControl, OpensItsTargetOrElseItsCaption) {
  QTest::mouseClick(window.ControlWidget(kLink), Qt::LeftButton);
  window.SetLinkTarget(kLink, u"https://korvana.example/");
  QTest::mouseClick(window.ControlWidget(kLink), Qt::LeftButton);
  EXPECT_EQ(opened,
            (std::vector<std::u16string>{u"http://127.0.0.1/", u"https://korvana.example/"}));
}

// The refusal must hold on each way in: by caption, by target, by simulated click and by a direct
// call to OpenLink.
TEST_F(LinkControl, RefusesFileAndJavascriptAddresses) {
  window.SetText(kLink, u"file:///etc/passwd");
  QTest::mouseClick(window.ControlWidget(kLink), Qt::LeftButton);
  window.SetLinkTarget(kLink, u"javascript:alert(1)");
  QTest::mouseClick(window.ControlWidget(kLink), Qt::LeftButton);
  window.Click(kLink);
  EXPECT_TRUE(opened.empty());
  EXPECT_FALSE(ui::OpenLink(u"file:///etc/passwd"));
  EXPECT_TRUE(opened.empty());
}

class PopupMenu : public Controls {
 protected:
  // The empty second entry becomes a separator. It still takes a place in the menu, so indexes
  // into this list and into the menu's actions match.
  const std::vector<ui::MenuItem> items{{32773, u"任务信息"}, {},
                                        {32780, u"进行中"},   {32776, u"已付款"},
                                        {32777, u"已收货"},   {32775, u"删除任务"}};
};

TEST_F(PopupMenu, ReturnsTheChosenCommand) {
  int handledDuringMenu = 0;
  // Both steps are queued before the menu opens, since the call that opens it blocks until a
  // choice is made.
  Soon([&] {
    window.Post(kRecordMessage, 0, 0);  // messages keep flowing while the menu is open
    // The second message comes from a worker thread, so calls across threads are covered as well
    // as posted ones.
    ui::StartWorker([&] { window.Send(kRecordMessage, 0, 0); });
  });
  Soon([&] {
    // Waits for the posted and the sent message before touching the menu, which proves both were
    // handled while it was still open.
    ASSERT_TRUE(WaitFor([&] { return window.handled.size() == 2; }));
    handledDuringMenu = static_cast<int>(window.handled.size());
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_NE(menu, nullptr);
    QList<QAction*> actions = menu->actions();
    ASSERT_EQ(actions.size(), 6);
    EXPECT_TRUE(actions[1]->isSeparator());
    EXPECT_EQ(actions[3]->text(), QStringLiteral("已付款"));
    // Index 3 counts the separator: task information, separator, 32780, then 32776, the value
    // expected below.
    menu->setActiveAction(actions[3]);
    QTest::keyClick(menu, Qt::Key_Return);
  });
  ui::Point at = window.ControlToScreen(kGrid, {10, 10});
  EXPECT_EQ(ui::TrackPopupMenu(items, at), 32776);
  EXPECT_EQ(handledDuringMenu, 2);
}

TEST_F(PopupMenu, DismissedMenuChoosesNothing) {
  Soon([&] {
    auto* menu = QApplication::activePopupWidget();
    ASSERT_NE(menu, nullptr);
    QTest::keyClick(menu, Qt::Key_Escape);
  });
  // Zero means that no command was chosen; the callers can tell it from the ids in the list, which
  // are all above it.
  EXPECT_EQ(ui::TrackPopupMenu(items, {100, 100}), 0);
}

TEST_F(PopupMenu, ResponderSeamAnswersForTests) {
  std::vector<ui::MenuItem> seen;
  ui::Point seenAt;
  // With a responder set, its answer is returned as the choice and no menu is shown, so nothing
  // has to be queued beforehand.
  ui::SetMenuResponder([&](const std::vector<ui::MenuItem>& shown, ui::Point at) {
    seen = shown;
    seenAt = at;
    return 32775;
  });
  EXPECT_EQ(ui::TrackPopupMenu(items, {3, 4}), 32775);
  ASSERT_EQ(seen.size(), items.size());
  // The last of the six entries; the separator is passed to the responder too, which keeps the
  // positions.
  EXPECT_EQ(seen[5].text, u"删除任务");
  EXPECT_EQ(seenAt, (ui::Point{3, 4}));
  EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
}

}  // namespace
}  // namespace sample
