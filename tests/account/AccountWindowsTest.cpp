/*
 * Creates two account windows directly, not through the main window, to check the support number
 * the personal centre shows and how the login window hides and comes back.
 */
#include <gtest/gtest.h>

#include "account/CDlgLogin.h"
#include "account/CDlgUser.h"
#include "res/CDlgUserTemplate.h"
#include "tests/fixtures/WindowTestSupport.h"

namespace korvana::test {
namespace {

class AccountWindows : public ShellTest {};

TEST_F(AccountWindows, ThePersonalCentreNamesTheSupportQqOfTheSettings) {
  AppSettings settings;
  settings.supportQq = u"31415926";
  // Replaced before the page is created, so that its label is built from this number.
  ReplaceSettings(settings);
  ui::Window owner(kCDlgUserTemplate);
  owner.CreateModeless(nullptr);
  CDlgUser page;
  page.CreateChild(&owner);
  EXPECT_EQ(page.Text(CDlgUserIds::kSupportLabel), u"若需修改信息请联系QQ: 31415926");
  EXPECT_FALSE(page.IsVisible());
}

TEST_F(AccountWindows, TheLoginWindowStartsHiddenAndClosingOnlyHidesIt) {
  CDlgLogin login;
  login.CreateModeless(nullptr);
  EXPECT_FALSE(login.IsVisible());
  login.Show();
  QTest::keyClick(login.Widget(), Qt::Key_Escape);
  EXPECT_FALSE(login.IsVisible());
  // Escape must not destroy the window, as the next Show reuses it.
  EXPECT_TRUE(login.Exists());
  login.Show();
  EXPECT_TRUE(login.IsVisible());
}

}  // namespace
}  // namespace korvana::test
