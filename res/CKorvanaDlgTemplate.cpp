/*
 * Lays out the main window, whose template places only the five picture buttons of the navigation
 * strip. They end at x 62, which leaves most of the 673 units of width free.
 */
#include "res/CKorvanaDlgTemplate.h"

namespace korvana {
namespace {

using ui::ControlKind;
namespace cs = ui::cs;
using namespace CKorvanaDlgIds;
namespace ds = ui::ds;

// The four page buttons show the current page pressed; the login button never does.
constexpr unsigned kPageButton = cs::Checkable;

// Each button starts 59 below the last, its height of 49 plus a gap of 10.
constexpr ui::ControlTemplate kControls[] = {
    {kTaskHallButton, ControlKind::PictureButton, 7, 7, 55, 49, u"接单大厅", kPageButton},
    {kPublishButton, ControlKind::PictureButton, 7, 66, 55, 49, u"发布任务", kPageButton},
    {kTaskManagementButton, ControlKind::PictureButton, 7, 125, 55, 49, u"任务管理", kPageButton},
    {kPersonalCentreButton, ControlKind::PictureButton, 7, 184, 55, 49, u"个人中心", kPageButton},
    {kLoginButton, ControlKind::PictureButton, 7, 243, 55, 49, u"登录与注册", 0},
};

}  // namespace

const ui::DialogTemplate kCKorvanaDlgTemplate = {
    102,
    u"Korvana  -  正在获取相关信息 ...",
    673,
    301,
    ds::Popup | ds::Caption | ds::SysMenu | ds::MinimizeBox | ds::ModalFrame | ds::Visible |
        ds::AppWindow,
    kControls,
};

}  // namespace korvana
