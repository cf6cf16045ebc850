#pragma once

#include "platform/ui/DialogTemplate.h"

namespace korvana {

// Template 107: the task hall page.
extern const ui::DialogTemplate kCDlgRoomTemplate;

}  // namespace korvana
