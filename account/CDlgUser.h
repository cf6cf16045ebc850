#pragma once

#include <string>

#include "platform/ui/Window.h"

namespace korvana {

// The personal centre page: the member's own profile, read-only, with the support QQ number to
// ask for changes. A child page of the main window, shown only to a logged-in member. It holds no
// request of its own: the main window's profile fetch sends UM_DETAILS_READY with the answer
// (a std::string payload, WindowRef::SendWith).
class CDlgUser : public ui::Window {
 public:
  CDlgUser();

 protected:
  void OnInitDialog() override;

 private:
  ui::LResult ShowProfile(const std::string& answer);
  void ShowShop(const std::u16string& shopUrl);
};

}  // namespace korvana
