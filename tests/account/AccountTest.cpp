/*
 * Gives each test a data folder of its own, then builds the main window on a service and works its
 * login window through the controls. A test opens the main window first, then calls LogIn, which
 * returns while the login may still be running, and then WaitForLoginEnd before it looks at the
 * outcome.
 */
#include "tests/account/AccountTest.h"

#include <QApplication>

#include "res/CDlgLoginTemplate.h"
#include "res/CDlgRoomTemplate.h"
#include "session/Session.h"
#include "tests/fixtures/TempFolders.h"

namespace korvana::test {

using namespace CDlgLoginIds;

void AccountTest::SetUp() {
  ShellTest::SetUp();
  // Read before the folder is replaced: the Session is shared by the whole process, and TearDown
  // puts this value back.
  savedDataFolder_ = Session::Instance().DataFolder();
  dataFolder_ = MakeTempFolder("korvana-data");
  Session::Instance().SetDataFolder(dataFolder_.u16string());
}

void AccountTest::TearDown() {
  Session::Instance().SetDataFolder(savedDataFolder_);
  ShellTest::TearDown();
}

CKorvanaDlg& AccountTest::OpenMainWindow(const std::string& apiUrl) {
  UseService(apiUrl, apiUrl);
  auto* main = &TestScope::Keep<CKorvanaDlg>();
  ui::Application::SetMainWindow(main);
  main->CreateModeless(nullptr);
  // The hall's first load must not run on into another test.
  EXPECT_TRUE(
      WaitFor([&] { return main->Room().FirstLoadOutcome() != CDlgRoom::FirstLoad::kRunning; }));
  EXPECT_TRUE(WaitFor([&] { return !main->Loading().IsVisible(); }));
  return *main;
}

CKorvanaDlg& AccountTest::OpenOnDemoService() {
  InProcessService& service = KeptService(DemoService());
  return OpenMainWindow(service.ApiUrl());
}

void AccountTest::LogIn(CKorvanaDlg& main, std::u16string_view account,
                        std::u16string_view password, bool remember) {
  CDlgLogin& login = main.Login();
  login.Show();
  login.SetText(kAccountEdit, account);
  login.SetText(kPasswordEdit, password);
  login.SetChecked(kRememberBox, remember);
  login.Click(kSubmitButton);
}

bool AccountTest::WaitForLoginEnd(CKorvanaDlg& main) {
  // A button that was never disabled passes too, so this proves something only after LogIn's
  // click.
  return WaitFor([&] { return main.Login().IsEnabled(kSubmitButton); });
}

}  // namespace korvana::test
