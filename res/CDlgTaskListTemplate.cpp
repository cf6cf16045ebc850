/*
 * Lays out the task management page: a tab bar above a report grid, in a child dialog.
 */
#include "res/CDlgTaskListTemplate.h"

namespace korvana {
namespace {

using ui::ControlKind;
namespace cs = ui::cs;
using namespace CDlgTaskListIds;

// The tabs end at 7 + 13 = 20, just above the grid's 22.
constexpr ui::ControlTemplate kControls[] = {
    {kPeriodTabs, ControlKind::TabBar, 7, 7, 479, 13, u"", cs::Visible},
    {kGrid, ControlKind::ReportGrid, 7, 22, 404, 191, u"",
     cs::Visible | cs::TabStop | cs::StaticEdge, ui::kNoId, u"我的任务"},
};

}  // namespace

const ui::DialogTemplate kCDlgTaskListTemplate = {
    109, u"", 493, 271, ui::ds::Child, kControls,
};

}  // namespace korvana
