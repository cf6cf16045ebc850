// What the window layer tells assistive technology: window roles and the modal state, fields
// named by their captions or by their template, links that read as links and open from the
// keyboard, and a wait window that never takes the keyboard.

#include <gtest/gtest.h>

#include <QAccessible>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QTest>

#include "SampleWindow.h"
#include "TestSupport.h"
#include "platform/ui/Application.h"
#include "platform/ui/Link.h"
#include "platform/ui/grid/ReportGrid.h"

namespace sample {
namespace {

enum : int { kAccount = 2001, kSecret = 2002, kUnnamed = 2003, kNamed = 2004, kSite = 2005 };

// Captions after their fields, as the templates have them; one caption names nothing.
constexpr ui::ControlTemplate kFormControls[] = {
    {kAccount, ui::ControlKind::Edit, 40, 7, 111, 14, u"", 0},
    {kSecret, ui::ControlKind::Edit, 40, 28, 111, 14, u"", ui::cs::Password},
    {kUnnamed, ui::ControlKind::Edit, 40, 49, 111, 14, u"", 0},
    {kNamed, ui::ControlKind::Edit, 40, 70, 111, 34, u"", ui::cs::MultiLine, ui::kNoId,
     u"输入消息"},
    {kSite, ui::ControlKind::Link, 40, 110, 111, 14, u"http://127.0.0.1/site", 0},
    {ui::kOk, ui::ControlKind::DefPushButton, 40, 130, 50, 14, u"确定", 0},
    {ui::kNoId, ui::ControlKind::Static, 7, 9, 28, 8, u" 手机号: ", 0, kAccount},
    {ui::kNoId, ui::ControlKind::Static, 7, 30, 28, 8, u"密码：", 0, kSecret},
    {ui::kNoId, ui::ControlKind::Static, 7, 51, 28, 8, u"说明", 0},
};

const ui::DialogTemplate kForm = {
    901, u"表单", 200, 150, ui::ds::Popup | ui::ds::Caption | ui::ds::SysMenu, kFormControls,
};

QAccessibleInterface* Accessible(QWidget* widget) {
  return QAccessible::queryAccessibleInterface(widget);
}

class Accessibility : public LayerTest {};

TEST_F(Accessibility, FieldsAreNamedByTheirCaptionsOrTheirTemplate) {
  SampleWindow window(kForm);
  window.CreateModeless(nullptr);
  EXPECT_EQ(Accessible(window.ControlWidget(kAccount))->text(QAccessible::Name), "手机号");
  EXPECT_EQ(Accessible(window.ControlWidget(kSecret))->text(QAccessible::Name), "密码");
  EXPECT_EQ(Accessible(window.ControlWidget(kNamed))->text(QAccessible::Name), "输入消息");
  EXPECT_EQ(Accessible(window.ControlWidget(kUnnamed))->text(QAccessible::Name), "")
      << "a caption that names no field is left alone";
  // The caption tells the field apart as its label, too.
  QAccessibleInterface* account = Accessible(window.ControlWidget(kAccount));
  auto labels = account->relations(QAccessible::Label);
  ASSERT_EQ(labels.size(), 1);
  EXPECT_EQ(labels.front().first->text(QAccessible::Name), " 手机号: ");
}

TEST_F(Accessibility, WindowsAreDialogsTheMainWindowAFrameAndAModalRunIsModal) {
  SampleWindow main;
  main.CreateModeless(nullptr);
  ui::Application::SetMainWindow(&main);
  SampleWindow page(PageTemplate());
  page.CreateChild(&main);
  SampleWindow popup(PopupTemplate());
  popup.CreateModeless(&main);
  EXPECT_EQ(Accessible(main.Widget())->role(), QAccessible::Window);
  EXPECT_EQ(Accessible(page.Widget())->role(), QAccessible::Pane);
  EXPECT_EQ(Accessible(popup.Widget())->role(), QAccessible::Dialog);
  popup.SetAlert(true);
  EXPECT_EQ(Accessible(popup.Widget())->role(), QAccessible::AlertMessage);

  SampleWindow dialog(kForm);
  bool modalWhileRunning = false;
  Soon([&] {
    modalWhileRunning = Accessible(dialog.Widget())->state().modal;
    dialog.EndDialog(ui::kOk);
  });
  dialog.RunModal(&main);
  EXPECT_TRUE(modalWhileRunning);
  EXPECT_EQ(Accessible(dialog.Widget())->role(), QAccessible::Dialog);
  EXPECT_EQ(Accessible(dialog.Widget())->text(QAccessible::Name), "表单");
  EXPECT_FALSE(Accessible(dialog.Widget())->state().modal) << "after its run";
}

// A window without a caption only informs: showing it leaves the keyboard where it was.
TEST_F(Accessibility, AWindowWithoutCaptionNeverTakesTheKeyboard) {
  SampleWindow form(kForm);
  form.CreateModeless(nullptr);
  form.Show();
  form.Widget()->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(form.Widget()));
  form.Focus(kAccount);
  SampleWindow popup(PopupTemplate());
  popup.CreateModeless(&form);
  popup.Show();
  QCoreApplication::processEvents();
  // The test platform activates every window it shows, so only what is asked of the desktop is
  // checked here.
  EXPECT_TRUE(popup.Widget()->windowFlags() & Qt::WindowDoesNotAcceptFocus);
  EXPECT_TRUE(popup.Widget()->testAttribute(Qt::WA_ShowWithoutActivating));
  EXPECT_EQ(popup.Widget()->focusPolicy(), Qt::NoFocus);
  EXPECT_EQ(form.Widget()->focusWidget(), form.ControlWidget(kAccount));
}

TEST_F(Accessibility, LinksReadAsLinksAndOpenWithReturnOrTheirAction) {
  std::vector<std::u16string> opened;
  ui::SetLinkOpener([&](const std::u16string& url) { opened.push_back(url); });
  SampleWindow form(kForm);
  form.CreateModeless(nullptr);
  QWidget* link = form.ControlWidget(kSite);
  QAccessibleInterface* accessible = Accessible(link);
  EXPECT_EQ(accessible->role(), QAccessible::Link);
  EXPECT_EQ(accessible->text(QAccessible::Name), "http://127.0.0.1/site");
  EXPECT_TRUE(link->focusPolicy() & Qt::TabFocus);

  QTest::keyClick(link, Qt::Key_Return);
  EXPECT_EQ(opened.size(), 1u);
  accessible->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
  EXPECT_TRUE(QTest::qWaitFor([&] { return opened.size() == 2; }, 5000));
  ui::SetLinkOpener({});
  EXPECT_EQ(opened, (std::vector<std::u16string>(2, u"http://127.0.0.1/site")));
}

// The focus shows on every control that takes it, under the skin: the navigation buttons (whose
// own rule came after the focus rule), links, and the button of a grid's focused cell.
TEST_F(Accessibility, FocusShowsOnNavigationButtonsLinksAndGridButtons) {
  SampleWindow window;
  window.CreateModeless(nullptr);
  QFile skin(QStringLiteral(":/korvana/skin/silver.qss"));
  ASSERT_TRUE(skin.open(QIODevice::ReadOnly));
  window.Widget()->setStyleSheet(QString::fromUtf8(skin.readAll()));
  window.Show();
  window.Widget()->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(window.Widget()));
  ui::ReportGrid& grid = window.Grid(kGrid);
  grid.AddColumn({u"", 100});
  grid.AddRecord({ui::GridItem::WithButton({u"联系对方", 80, 0, std::nullopt})});
  grid.Populate();

  auto look = [](QWidget* widget) {
    QCoreApplication::processEvents();
    return widget->grab().toImage();
  };
  for (int id : {kPicture, kLink, kGrid}) {
    SCOPED_TRACE(id);
    QWidget* control = window.ControlWidget(id);
    window.Focus(kDigits);
    const QImage unfocused = look(control);
    window.Focus(id);
    if (id == kGrid) grid.SetFocusedRow(0);
    ASSERT_TRUE(control->hasFocus());
    EXPECT_NE(look(control), unfocused);
    window.Focus(kDigits);
    EXPECT_EQ(look(control), unfocused) << "the look comes back once the focus has gone";
  }
}

}  // namespace
}  // namespace sample
