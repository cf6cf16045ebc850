/*
 * Lays out the sign-up dialog as a control table and the template record that refers to it. The
 * five edits come first and the two buttons next, so tabbing runs through the fields before it
 * reaches OK and Cancel. Rows follow the screen from top to bottom, not the ids: the confirmation,
 * 1011, stands before 1009 and 1010.
 */
#include "res/CDlgSignUpTemplate.h"

namespace korvana {
namespace {

using ui::ControlKind;
namespace cs = ui::cs;
using namespace CDlgSignUpIds;

// In tab order.
constexpr ui::ControlTemplate kControls[] = {
    {kAccountEdit, ControlKind::Edit, 71, 7, 109, 14, u"", cs::DigitsOnly | cs::AutoHScroll},
    {kPasswordEdit, ControlKind::Edit, 71, 40, 109, 14, u"", cs::Password | cs::AutoHScroll},
    {kConfirmationEdit, ControlKind::Edit, 71, 61, 109, 14, u"", cs::Password | cs::AutoHScroll},
    {kQqEdit, ControlKind::Edit, 71, 81, 109, 14, u"", cs::AutoHScroll},
    {kShopPageEdit, ControlKind::Edit, 72, 101, 273, 14, u"", cs::AutoHScroll},
    {ui::kOk, ControlKind::DefPushButton, 237, 126, 50, 14, u"注册", cs::Visible},
    {ui::kCancel, ControlKind::PushButton, 295, 126, 50, 14, u"取消", cs::Visible},
    {ui::kNoId, ControlKind::Static, 7, 10, 60, 8, u"帐号（手机号）:", cs::Visible, kAccountEdit},
    {ui::kNoId, ControlKind::Static, 47, 43, 20, 8, u"密码:", cs::Visible, kPasswordEdit},
    {ui::kNoId, ControlKind::Static, 31, 63, 36, 8, u"确认密码:", cs::Visible, kConfirmationEdit},
    {ui::kNoId, ControlKind::Static, 21, 83, 46, 8, u"绑定QQ号码:", cs::Visible, kQqEdit},
    {ui::kNoId, ControlKind::Static, 15, 103, 52, 8, u"淘宝店铺首页:", cs::Visible, kShopPageEdit},
    {ui::kNoId, ControlKind::Static, 72, 26, 126, 8, u"注意: 请认真填写正确的手机号码。",
     cs::Visible},
};

}  // namespace

// The size leaves a margin of 7 around the controls: the rightmost edge is 295 + 50 = 345 of 352,
// the lowest 126 + 14 = 140 of 147.
const ui::DialogTemplate kCDlgSignUpTemplate = {
    117,
    u"新用户注册",
    352,
    147,
    ui::ds::Popup | ui::ds::Caption | ui::ds::SysMenu | ui::ds::ModalFrame,
    kControls,
};

}  // namespace korvana
