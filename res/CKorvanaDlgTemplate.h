#pragma once

#include "platform/ui/DialogTemplate.h"

namespace korvana {

// Template 102: the main window with its navigation strip.
extern const ui::DialogTemplate kCKorvanaDlgTemplate;

// Its controls, by id.
namespace CKorvanaDlgIds {
inline constexpr int kTaskHallButton = 1000;        // "接单大厅"
inline constexpr int kPublishButton = 1001;         // "发布任务"
inline constexpr int kTaskManagementButton = 1002;  // "任务管理"
inline constexpr int kPersonalCentreButton = 1003;  // "个人中心"
inline constexpr int kLoginButton = 1016;           // "登录与注册"
}  // namespace CKorvanaDlgIds

}  // namespace korvana
