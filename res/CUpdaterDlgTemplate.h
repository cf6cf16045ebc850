#pragma once

#include "platform/ui/DialogTemplate.h"

namespace korvana {

// Template 102: the Updater's only window, a bar that shows how much of the download arrived.
inline constexpr int kUpdaterProgress = 1000;

extern const ui::DialogTemplate kCUpdaterDlgTemplate;

}  // namespace korvana
