#include "res/CDlgRoomTemplate.h"

namespace korvana {
namespace {

using ui::ControlKind;
namespace cs = ui::cs;
using namespace CDlgRoomIds;

// In template order: the tab order follows it.
constexpr ui::ControlTemplate kControls[] = {
    {kPriceFilter, ControlKind::Edit, 72, 26, 91, 14, u"",
     cs::DigitsOnly | cs::AutoHScroll | cs::Border},
    {kAutoRefreshBox, ControlKind::CheckBox, 225, 29, 72, 10, u"每分钟自动刷新", cs::Visible},
    {kHiddenRefreshButton, ControlKind::PushButton, 168, 41, 50, 14, u"手动刷新", cs::Hidden},
    {kGrid, ControlKind::ReportGrid, 7, 70, 709, 266, u"", cs::StaticEdge, ui::kNoId, u"任务大厅"},
    {kFilterFrame, ControlKind::GroupBox, 7, 7, 709, 52, u"条件筛选", cs::Visible},
    {ui::kNoId, ControlKind::Static, 32, 28, 36, 8, u"价格匹配:", cs::Visible, kPriceFilter},
    {kRefreshButton, ControlKind::PushButton, 168, 26, 50, 14, u"确定 / 刷新", cs::Visible},
    // Caption and target are the product site, a setting: the page fills both in. Wide enough
    // for an address of 40 characters.
    {kProductSiteLink, ControlKind::Link, 449, 35, 160, 14, u"", cs::Visible},
    // Wide enough for the product's latin name in front of the four characters.
    {ui::kNoId, ControlKind::Static, 450, 22, 80, 8, u"Korvana官方网站:", cs::Visible},
};

}  // namespace

const ui::DialogTemplate kCDlgRoomTemplate = {
    107, u"", 723, 343, ui::ds::Child, kControls,
};

}  // namespace korvana
