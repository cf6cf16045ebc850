#pragma once

#include "platform/ui/DialogTemplate.h"

namespace korvana {

// Template 116: the personal centre page.
extern const ui::DialogTemplate kCDlgUserTemplate;

// Its controls, by id.
namespace CDlgUserIds {
inline constexpr int kAccountField = 1007;
inline constexpr int kQqField = 1008;
inline constexpr int kShopLink = 1023;
inline constexpr int kQqGroupField = 1018;  // not filled
inline constexpr int kPhoneField = 1021;    // the account, which is the verified phone number
inline constexpr int kMailField = 1019;     // not filled
inline constexpr int kAlipayField = 1020;   // not filled
inline constexpr int kBalanceField = 1022;
inline constexpr int kSupportLabel =
    1050;  // "若需修改信息请联系QQ: ", completed with the support QQ number
}  // namespace CDlgUserIds

}  // namespace korvana
