/*
 * Describes a small popup without a caption bar, holding one line of static text that asks the
 * user to wait.
 */
#include "res/CDlgCheckVersionTemplate.h"

namespace korvana {
namespace {

constexpr ui::ControlTemplate kControls[] = {
    {ui::kNoId, ui::ControlKind::Static, 84, 12, 99, 8, u"正在检查新版本，请稍候 ...", 0},
};

}  // namespace

const ui::DialogTemplate kCDlgCheckVersionTemplate = {
    122, u"", 269, 33, ui::ds::Popup | ui::ds::ThinBorder, kControls,
};

}  // namespace korvana
