#pragma once

#include "platform/ui/DialogTemplate.h"

namespace korvana {

// Template 122: the version check shown before the main window.
extern const ui::DialogTemplate kCDlgCheckVersionTemplate;

}  // namespace korvana
