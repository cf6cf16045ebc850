#pragma once

#include "platform/ui/DialogTemplate.h"

namespace korvana {

// Template 116: the personal centre page.
extern const ui::DialogTemplate kCDlgUserTemplate;

// The label "若需修改信息请联系QQ: " that the page completes with the support QQ number.
inline constexpr int kCDlgUserSupportLabel = 1050;

}  // namespace korvana
