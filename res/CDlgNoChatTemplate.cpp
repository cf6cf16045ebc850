#include "res/CDlgNoChatTemplate.h"

namespace korvana {
namespace {

using ui::ControlKind;
namespace cs = ui::cs;
using namespace CDlgNoChatIds;

constexpr ui::ControlTemplate kControls[] = {
    {ui::kNoId, ControlKind::Static, 77, 18, 92, 8, u"您可以直接加对方QQ联系", cs::Visible},
    {kQqField, ControlKind::Edit, 87, 42, 107, 14, u"",
     cs::ReadOnly | cs::AutoHScroll | cs::Border},
    // A plain push button, but OK by its id: Enter ends the dialog through it, as Esc does.
    {ui::kOk, ControlKind::PushButton, 96, 65, 50, 14, u"关闭窗口", cs::Visible},
    {ui::kNoId, ControlKind::Static, 50, 44, 36, 8, u"QQ号码：", cs::Visible, kQqField},
};

}  // namespace

const ui::DialogTemplate kCDlgNoChatTemplate = {
    123,
    u"对方禁用聊天功能",
    245,
    98,
    ui::ds::Popup | ui::ds::Caption | ui::ds::SysMenu | ui::ds::ModalFrame,
    kControls,
};

}  // namespace korvana
