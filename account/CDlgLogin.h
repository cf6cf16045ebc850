#pragma once

#include <string>

#include "account/CDlgSignUp.h"
#include "account/RememberedProfile.h"
#include "platform/ui/Window.h"

namespace korvana {

// The login window: account (a phone number) and password, "记住我", "登录" and "免费注册".
// Modeless and owned by the main window, created hidden once; closing it only hides it.
// The login worker reaches the window through its handle. The sign-up dialog is kept here, one
// for every opening, so that an answer that comes after the member closed it is still reported.
class CDlgLogin : public ui::Window {
 public:
  CDlgLogin();

  // Where the remembered profile lives; known once the window has been created.
  const RememberedProfile& Profile() const { return profile_; }
  // The dialog "免费注册" runs; the same one each time.
  CDlgSignUp& SignUp() { return signUp_; }

 protected:
  void OnInitDialog() override;

 private:
  void LoadRememberedProfile();
  void StartLogin();
  void RememberOrForget();
  static void LogIn(const ui::WindowRef& window, std::u16string account, std::u16string password);
  void RunSignUp();

  RememberedProfile profile_{std::filesystem::path()};
  std::u16string account_;
  std::u16string password_;
  CDlgSignUp signUp_;
};

}  // namespace korvana
