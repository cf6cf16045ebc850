#pragma once

#include "platform/ui/DialogTemplate.h"

namespace korvana {

// Template 123: the chat-disabled dialog.
extern const ui::DialogTemplate kCDlgNoChatTemplate;

// Its controls, by id.
namespace CDlgNoChatIds {
inline constexpr int kQqField = 1007;
}  // namespace CDlgNoChatIds

}  // namespace korvana
