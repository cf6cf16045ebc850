#pragma once

#include "platform/ui/Window.h"

namespace korvana {

// The personal centre page: the member's own profile, read-only, with the support QQ number to
// ask for changes. A child page of the main window, shown only to a logged-in member.
class CDlgUser : public ui::Window {
 public:
  CDlgUser();

 protected:
  void OnInitDialog() override;
};

}  // namespace korvana
