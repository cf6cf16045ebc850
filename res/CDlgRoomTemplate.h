#pragma once

#include "platform/ui/DialogTemplate.h"

namespace korvana {

// Template 107: the task hall page.
extern const ui::DialogTemplate kCDlgRoomTemplate;

// Its controls, by id.
namespace CDlgRoomIds {
inline constexpr int kHiddenRefreshButton = 1000;  // "手动刷新", never shown
inline constexpr int kRefreshButton = 1001;        // "确定 / 刷新"
inline constexpr int kGrid = 1006;
inline constexpr int kPriceFilter = 1007;
inline constexpr int kFilterFrame = 1017;     // "条件筛选"
inline constexpr int kAutoRefreshBox = 1021;  // "每分钟自动刷新"
inline constexpr int kProductSiteLink = 1023;
}  // namespace CDlgRoomIds

}  // namespace korvana
