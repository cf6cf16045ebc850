#include "res/CDlgChatBoxTemplate.h"

namespace korvana {
namespace {

using ui::ControlKind;
namespace cs = ui::cs;
using namespace CDlgChatBoxIds;

// In template order: the tab order follows it. The conversation on the left, the details from
// x 359 on.
constexpr ui::ControlTemplate kControls[] = {
    {kInputBox, ControlKind::Edit, 7, 184, 334, 34, u"",
     cs::MultiLine | cs::AutoHScroll | cs::VScroll | cs::Border, ui::kNoId, u"输入消息"},
    {kSendButton, ControlKind::DefPushButton, 270, 224, 72, 14, u"发送消息", cs::Visible},
    {kAddButton, ControlKind::PushButton, 381, 209, 112, 20, u"将此任务加入我的任务管理",
     cs::Visible},
    {kMessageGrid, ControlKind::ReportGrid, 7, 7, 334, 171, u"", cs::StaticEdge, ui::kNoId,
     u"聊天记录"},
    {kRequirementField, ControlKind::Edit, 359, 7, 157, 74, u"",
     cs::MultiLine | cs::ReadOnly | cs::VScroll | cs::HScroll | cs::WantReturn | cs::Border,
     ui::kNoId, u"任务要求"},
    {kQqLabel, ControlKind::Static, 361, 129, 83, 8, u"***", cs::Visible},
    {kQqGroupLabel, ControlKind::Static, 361, 160, 82, 8, u"***", cs::Visible},
    {kAccountLabel, ControlKind::Static, 361, 191, 86, 8, u"***", cs::Visible},
    {ui::kNoId, ControlKind::Static, 360, 87, 36, 8, u"对方店铺:", cs::Visible},
    {ui::kNoId, ControlKind::Static, 361, 118, 14, 8, u"QQ:", cs::Visible},
    // Wide enough for the colon after the four characters in the skin's font.
    {ui::kNoId, ControlKind::Static, 362, 149, 50, 8, u"QQ 群号码:", cs::Visible},
    // Wide enough for the product's latin name in front of the two characters.
    {ui::kNoId, ControlKind::Static, 362, 179, 60, 8, u"Korvana账号:", cs::Visible},
    {kShopLabel, ControlKind::Static, 361, 98, 157, 8, u"***", cs::Visible},
};

}  // namespace

// Not visible when created: the opener shows it.
const ui::DialogTemplate kCDlgChatBoxTemplate = {
    121,
    u"聊天窗口",
    523,
    245,
    ui::ds::Popup | ui::ds::Caption | ui::ds::SysMenu | ui::ds::MinimizeBox | ui::ds::ModalFrame |
        ui::ds::AppWindow,
    kControls,
};

}  // namespace korvana
