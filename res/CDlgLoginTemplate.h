#pragma once

#include "platform/ui/DialogTemplate.h"

namespace korvana {

// Template 113: the login window.
extern const ui::DialogTemplate kCDlgLoginTemplate;

// Its controls, by id.
namespace CDlgLoginIds {
inline constexpr int kSignUpButton = 1000;  // "免费注册"
inline constexpr int kAccountEdit = 1007;
inline constexpr int kPasswordEdit = 1008;
inline constexpr int kRememberBox = 1021;   // "记住我"
inline constexpr int kSubmitButton = 1024;  // "登录", the default button
}  // namespace CDlgLoginIds

}  // namespace korvana
