#include "res/CUpdaterDlgTemplate.h"

namespace korvana {
namespace {

constexpr ui::ControlTemplate kControls[] = {
    {kUpdaterProgress, ui::ControlKind::ProgressBar, 17, 14, 268, 10, u"", ui::cs::Border},
};

}  // namespace

// No caption bar, but a taskbar entry of its own: the client has ended by the time this shows,
// and the member must still be able to find the update in progress.
const ui::DialogTemplate kCUpdaterDlgTemplate = {
    102,
    u"",
    303,
    40,
    ui::ds::Popup | ui::ds::ThinBorder | ui::ds::SysMenu | ui::ds::Visible | ui::ds::AppWindow,
    kControls,
};

}  // namespace korvana
