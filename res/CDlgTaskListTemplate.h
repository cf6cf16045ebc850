#pragma once

#include "platform/ui/DialogTemplate.h"

namespace korvana {

// Template 109: the task management page.
extern const ui::DialogTemplate kCDlgTaskListTemplate;

}  // namespace korvana
