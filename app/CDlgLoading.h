#pragma once

#include "platform/ui/Window.h"

namespace korvana {

// The wait dialog: a caption-less box that tells the member the program is talking to the
// server. The main window shows and hides it on UM_SHOW_WAIT / UM_HIDE_WAIT; it has no handlers
// of its own and does not block the windows behind it.
class CDlgLoading : public ui::Window {
 public:
  CDlgLoading();
};

}  // namespace korvana
