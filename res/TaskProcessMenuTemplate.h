#pragma once

// Menu 144: the operation menu of a task management row. Its one popup, "TaskProcess", is
// never shown by name; its items are.

#include <vector>

#include "platform/ui/Menu.h"

namespace korvana {

// The popup's items in order, separators included; the command ids are CDlgTaskListIds'.
std::vector<ui::MenuItem> TaskProcessMenu();

}  // namespace korvana
