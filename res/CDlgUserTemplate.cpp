/*
 * Lays out the personal centre page, a child dialog that shows the member's data in one column of
 * read-only fields, with a link for the shop and a support line at the bottom. Each caption names
 * its field by id.
 */
#include "res/CDlgUserTemplate.h"

namespace korvana {
namespace {

using ui::ControlKind;
namespace cs = ui::cs;
using namespace CDlgUserIds;

// Shared by the seven edits so that they look and behave alike; ReadOnly bars typing.
constexpr unsigned kField = cs::ReadOnly | cs::Border | cs::AutoHScroll;

// The captions are right-aligned by hand: x plus width is 142 for each, as in 122 + 20 or 98 + 44,
// four units before the fields at 146. A caption that grows wider must move left by as much.
constexpr ui::ControlTemplate kControls[] = {
    {kAccountField, ControlKind::Edit, 146, 38, 204, 14, u"", kField},
    {kQqField, ControlKind::Edit, 146, 60, 204, 14, u"", kField},
    {kShopLink, ControlKind::Link, 146, 83, 304, 14, u"https://www.taobao.com", 0},
    {kQqGroupField, ControlKind::Edit, 146, 102, 204, 14, u"", kField},
    {kPhoneField, ControlKind::Edit, 146, 123, 204, 14, u"", kField},
    {kMailField, ControlKind::Edit, 146, 144, 204, 14, u"", kField},
    {kAlipayField, ControlKind::Edit, 146, 166, 204, 14, u"", kField},
    {kBalanceField, ControlKind::Edit, 146, 187, 204, 14, u"", kField},
    {ui::kNoId, ControlKind::Static, 122, 41, 20, 8, u"帐号:", 0, kAccountField},
    {ui::kNoId, ControlKind::Static, 120, 62, 22, 8, u"QQ号:", 0, kQqField},
    {ui::kNoId, ControlKind::Static, 106, 84, 36, 8, u"淘宝店铺:", 0, kShopLink},
    {ui::kNoId, ControlKind::Static, 109, 105, 33, 8, u"所在Q群:", 0, kQqGroupField},
    {ui::kNoId, ControlKind::Static, 106, 126, 36, 8, u"认证手机:", 0, kPhoneField},
    {ui::kNoId, ControlKind::Static, 106, 146, 36, 8, u"认证邮箱:", 0, kMailField},
    {ui::kNoId, ControlKind::Static, 98, 167, 44, 8, u"认证支付宝:", 0, kAlipayField},
    {ui::kNoId, ControlKind::Static, 106, 188, 36, 8, u"账户余额:", 0, kBalanceField},
    // Numbered only so that the page can append the support QQ number, a setting.
    {kSupportLabel, ControlKind::Static, 160, 226, 138, 21, u"若需修改信息请联系QQ: ", 0},
};

}  // namespace

const ui::DialogTemplate kCDlgUserTemplate = {
    116, u"", 484, 289, ui::ds::Child, kControls,
};

}  // namespace korvana
