#pragma once

#include "platform/ui/DialogTemplate.h"

namespace korvana {

// Template 109: the task management page.
extern const ui::DialogTemplate kCDlgTaskListTemplate;

// Its controls, by id, and the commands of its operation menu (menu 144, whose items
// TaskProcessMenuTemplate.h lists).
namespace CDlgTaskListIds {
inline constexpr int kGrid = 1006;
inline constexpr int kPeriodTabs = 1013;  // "今日任务" / "历史任务"

inline constexpr int kTaskProcessMenu = 144;
inline constexpr int kTaskInfoCommand = 32773;    // "任务信息"
inline constexpr int kDeleteCommand = 32775;      // "删除任务"
inline constexpr int kPaidCommand = 32776;        // "已付款"
inline constexpr int kReceivedCommand = 32777;    // "已收货"
inline constexpr int kReportCommand = 32778;      // "举报"
inline constexpr int kInProgressCommand = 32780;  // "进行中"
}  // namespace CDlgTaskListIds

}  // namespace korvana
