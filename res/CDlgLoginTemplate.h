#pragma once

#include "platform/ui/DialogTemplate.h"

namespace korvana {

// Template 113: the login window.
extern const ui::DialogTemplate kCDlgLoginTemplate;

}  // namespace korvana
