#pragma once

#include "platform/ui/DialogTemplate.h"

namespace korvana {

// Template 109: the task management page.
extern const ui::DialogTemplate kCDlgTaskListTemplate;

// Its controls, by id.
namespace CDlgTaskListIds {
inline constexpr int kGrid = 1006;
inline constexpr int kPeriodTabs = 1013;  // "今日任务" / "历史任务"
}  // namespace CDlgTaskListIds

}  // namespace korvana
