#pragma once

#include "platform/ui/DialogTemplate.h"

namespace korvana {

// Template 110: the publish page.
extern const ui::DialogTemplate kCDlgTaskEditTemplate;

}  // namespace korvana
