#pragma once

#include "platform/ui/DialogTemplate.h"

namespace korvana {

// Template 123: the chat-disabled dialog.
extern const ui::DialogTemplate kCDlgNoChatTemplate;

}  // namespace korvana
