#pragma once

#include "platform/ui/DialogTemplate.h"

namespace korvana {

// Template 102: the main window with its navigation strip.
extern const ui::DialogTemplate kCKorvanaDlgTemplate;

}  // namespace korvana
