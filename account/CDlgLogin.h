#pragma once

#include "platform/ui/Window.h"

namespace korvana {

// The login window: account (a phone number) and password, "记住我", "登录" and "免费注册".
// Modeless and owned by the main window, created hidden once; closing it only hides it.
class CDlgLogin : public ui::Window {
 public:
  CDlgLogin();
};

}  // namespace korvana
