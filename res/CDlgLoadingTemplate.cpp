/*
 * Lays out a thin-bordered popup whose single static line tells the user that the server is being
 * contacted.
 */
#include "res/CDlgLoadingTemplate.h"

namespace korvana {
namespace {

constexpr ui::ControlTemplate kControls[] = {
    {ui::kNoId, ui::ControlKind::Static, 63, 10, 155, 8,
     u"亲，我们正在努力和服务器通讯，请稍候 ...", 0},
};

}  // namespace

const ui::DialogTemplate kCDlgLoadingTemplate = {
    111, u"", 282, 29, ui::ds::Popup | ui::ds::ThinBorder, kControls,
};

}  // namespace korvana
