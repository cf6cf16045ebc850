#include "res/CKorvanaDlgTemplate.h"

namespace korvana {
namespace {

using ui::ControlKind;
namespace cs = ui::cs;
namespace ds = ui::ds;

// The four page buttons show the current page pressed; the login button never does.
constexpr unsigned kPageButton = cs::Checkable;

constexpr ui::ControlTemplate kControls[] = {
    {1000, ControlKind::PictureButton, 7, 7, 55, 49, u"接单大厅", kPageButton},
    {1001, ControlKind::PictureButton, 7, 66, 55, 49, u"发布任务", kPageButton},
    {1002, ControlKind::PictureButton, 7, 125, 55, 49, u"任务管理", kPageButton},
    {1003, ControlKind::PictureButton, 7, 184, 55, 49, u"个人中心", kPageButton},
    {1016, ControlKind::PictureButton, 7, 243, 55, 49, u"登录与注册", 0},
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
