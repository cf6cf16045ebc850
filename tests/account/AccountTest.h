#pragma once

// What the account windows' tests share: the main window of the program on a demo service, so
// that a login runs the whole way (the main window hides the login window, fetches the profile,
// rebuilds the title), and the remembered profile in a data folder of the test's own.

#include <filesystem>
#include <string>

#include "app/CKorvanaDlg.h"
#include "tests/fixtures/InProcessService.h"
#include "tests/fixtures/WindowTestSupport.h"

namespace korvana::test {

inline constexpr std::u16string_view kLoginFailed = u"登录失败，请检查用户名和密码。";
// A demo member of korvana-service --demo.
inline constexpr std::u16string_view kDemoAccount = u"13800138001";
inline constexpr std::u16string_view kDemoPassword = u"demo1234";
inline constexpr std::u16string_view kDemoQq = u"10001001";
inline constexpr std::u16string_view kDemoShop = u"https://shop10001001.taobao.com";

class AccountTest : public ShellTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // A main window (kept until the test ends) on the API at apiUrl, its first hall
  // load ended.
  CKorvanaDlg& OpenMainWindow(const std::string& apiUrl);
  CKorvanaDlg& OpenOnDemoService();

  // Types into the login window and clicks "登录".
  void LogIn(CKorvanaDlg& main, std::u16string_view account, std::u16string_view password,
             bool remember);
  // Waits until the login button is enabled again: the login has ended, either way.
  [[nodiscard]] bool WaitForLoginEnd(CKorvanaDlg& main);

  std::filesystem::path dataFolder_;
  std::u16string savedDataFolder_;
};

}  // namespace korvana::test
