/*
 * Lays out the login window as a constant table of controls and a template record that refers to
 * it. The captions stand last and name their edit by id, so a pair stays tied wherever its rows
 * are placed. The submit button is the default button but carries its own id, not ui::kOk.
 */
#include "res/CDlgLoginTemplate.h"

namespace korvana {
namespace {

using ui::ControlKind;
namespace cs = ui::cs;
using namespace CDlgLoginIds;

// In tab order.
constexpr ui::ControlTemplate kControls[] = {
    {kAccountEdit, ControlKind::Edit, 40, 7, 111, 14, u"", cs::DigitsOnly | cs::AutoHScroll},
    {kPasswordEdit, ControlKind::Edit, 40, 28, 111, 14, u"", cs::Password | cs::AutoHScroll},
    {kRememberBox, ControlKind::CheckBox, 157, 30, 40, 10, u"记住我", 0},
    {kSubmitButton, ControlKind::DefPushButton, 46, 50, 126, 26, u"登录", 0},
    {kSignUpButton, ControlKind::PushButton, 156, 7, 50, 14, u"免费注册", 0},
    {ui::kNoId, ControlKind::Static, 7, 9, 28, 8, u"手机号:", 0, kAccountEdit},
    {ui::kNoId, ControlKind::Static, 15, 30, 20, 8, u"密码:", 0, kPasswordEdit},
};

}  // namespace

const ui::DialogTemplate kCDlgLoginTemplate = {
    113,
    u"用户登录",
    219,
    83,
    ui::ds::Popup | ui::ds::Caption | ui::ds::SysMenu | ui::ds::ModalFrame,
    kControls,
};

}  // namespace korvana
