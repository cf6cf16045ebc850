#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/ui/Types.h"

namespace ui {

struct MenuItem {
  int id = 0;           // command id; 0 with an empty text: a separator
  std::u16string text;  // plain text
};

// Shows a popup menu at a screen point (UI thread) and waits for the member's choice: the chosen
// item's id, 0 when the menu was dismissed. Messages and timers keep being handled while it is
// open.
int TrackPopupMenu(const std::vector<MenuItem>& items, Point screen);

// The seam for tests: while set, no menu appears; the responder gets the items and the point and
// returns the choice.
using MenuResponder = std::function<int(const std::vector<MenuItem>&, Point)>;
void SetMenuResponder(MenuResponder responder);

}  // namespace ui
