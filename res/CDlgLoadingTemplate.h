#pragma once

#include "platform/ui/DialogTemplate.h"

namespace korvana {

// Template 111: the wait dialog.
extern const ui::DialogTemplate kCDlgLoadingTemplate;

}  // namespace korvana
