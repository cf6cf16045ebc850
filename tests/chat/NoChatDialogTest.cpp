// The chat-disabled dialog, run modally as the task hall runs it.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <functional>

#include "chat/CDlgNoChat.h"
#include "platform/ui/Types.h"
#include "res/CDlgNoChatTemplate.h"

namespace korvana::test {
namespace {

// Runs the dialog; `act` runs once it is on screen and has to end it.
int RunWhile(CDlgNoChat& dialog, const std::function<void()>& act) {
  // The zero delay only queues the lambda: it runs from the event loop that RunModal starts below,
  // because RunModal does not return until the dialog has ended.
  QTimer::singleShot(0, [&] {
    EXPECT_TRUE(QTest::qWaitForWindowExposed(dialog.Widget()));
    act();
  });
  return dialog.RunModal();
}

QAbstractButton* CloseButton(CDlgNoChat& dialog) {
  return static_cast<QAbstractButton*>(dialog.ControlWidget(ui::kOk));
}

TEST(NoChatDialogTest, ShowsTheQqNumberForCopyingOnly) {
  // The second pass runs with an empty number, where typing must leave the field empty too.
  for (const char16_t* qq : {u"30003003", u""}) {
    CDlgNoChat dialog;
    dialog.SetQqNumber(qq);
    std::u16string shown;
    std::u16string afterTyping;
    int result = RunWhile(dialog, [&] {
      shown = dialog.Text(CDlgNoChatIds::kQqField);
      auto* field = static_cast<QLineEdit*>(dialog.ControlWidget(CDlgNoChatIds::kQqField));
      field->setFocus();
      // Two digits and one Backspace do not cancel out: with the cursor at the end, an editable
      // field would finish as "300030031", or as "1" in the empty pass, so the comparison with qq
      // shows that no key got in.
      QTest::keyClicks(field, "12");
      QTest::keyClick(field, Qt::Key_Backspace);
      afterTyping = dialog.Text(CDlgNoChatIds::kQqField);
      QTest::mouseClick(CloseButton(dialog), Qt::LeftButton);
    });
    EXPECT_EQ(shown, qq);
    EXPECT_EQ(afterTyping, qq);
    EXPECT_EQ(result, ui::kOk);
    EXPECT_EQ(dialog.Title(), u"对方禁用聊天功能");
  }
}

TEST(NoChatDialogTest, EscapeEndsItToo) {
  CDlgNoChat dialog;
  dialog.SetQqNumber(u"10001001");
  // No button is clicked here, so kCancel tells this way out from the close button's kOk.
  int result = RunWhile(dialog, [&] { QTest::keyClick(dialog.Widget(), Qt::Key_Escape); });
  EXPECT_EQ(result, ui::kCancel);
}

}  // namespace
}  // namespace korvana::test
