#pragma once

#include <string>

#include "platform/ui/Window.h"

namespace korvana {

// The personal centre page: the member's own profile, read-only, with the support QQ number to
// ask for changes. A child page of the main window, shown only to a logged-in member. It holds no
// request of its own: the main window's profile fetch fills the answer buffer, then sends
// UM_DETAILS_READY.
class CDlgUser : public ui::Window {
 public:
  CDlgUser();

  // Written by the profile fetch's worker before it sends UM_DETAILS_READY; read only there.
  std::string& AnswerBuffer() { return answer_; }

 protected:
  void OnInitDialog() override;

 private:
  ui::LResult ShowProfile();
  void ShowShop(const std::u16string& shopUrl);

  std::string answer_;
};

}  // namespace korvana
