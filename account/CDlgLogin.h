#pragma once

#include <string>

#include "account/CDlgSignUp.h"
#include "account/RememberedProfile.h"
#include "platform/ui/Window.h"

namespace korvana {

// The login window: account (a phone number) and password, "记住我", "登录" and "免费注册".
// Modeless and owned by the main window, created hidden once; closing it only hides it.
//
// The login worker reaches the window through `this`: the window lives until the process ends
// (the main window holds it and is never destroyed; the program ends with _Exit). The sign-up
// dialog is kept here for the same reason: its worker may still run after the member closed it.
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
  void LogIn(std::u16string account, std::u16string password);
  void RunSignUp();

  RememberedProfile profile_{std::filesystem::path()};
  std::u16string account_;
  std::u16string password_;
  CDlgSignUp signUp_;
};

}  // namespace korvana
