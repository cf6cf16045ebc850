#pragma once

#include "platform/ui/DialogTemplate.h"

namespace korvana {

// Template 117: the sign-up dialog.
extern const ui::DialogTemplate kCDlgSignUpTemplate;

// Its controls, by id. "注册" is the dialog's OK (ui::kOk) and "取消" its Cancel (ui::kCancel).
namespace CDlgSignUpIds {
inline constexpr int kAccountEdit = 1007;  // the phone number, 11 digits
inline constexpr int kPasswordEdit = 1008;
inline constexpr int kQqEdit = 1009;
inline constexpr int kShopPageEdit = 1010;
inline constexpr int kConfirmationEdit = 1011;
}  // namespace CDlgSignUpIds

}  // namespace korvana
