/*
 * Lays out the publish page, a child dialog with a read-only publisher, a price edit and a
 * multi-line requirement, whose publish button is the page's OK.
 */
#include "res/CDlgTaskEditTemplate.h"

namespace korvana {
namespace {

using ui::ControlKind;
namespace cs = ui::cs;
using namespace CDlgTaskEditIds;

// The price edit goes without DigitsOnly because several prices are typed with commas between
// them, as in the hint's 99,188,208. WantReturn keeps Enter for new lines in the requirement.
constexpr ui::ControlTemplate kControls[] = {
    {kPublisherField, ControlKind::Edit, 136, 22, 333, 14, u"",
     cs::ReadOnly | cs::AutoHScroll | cs::Border},
    {kPriceField, ControlKind::Edit, 136, 46, 333, 14, u"", cs::AutoHScroll | cs::Border},
    {kRequirementField, ControlKind::Edit, 136, 82, 333, 143, u"",
     cs::MultiLine | cs::WantReturn | cs::VScroll | cs::AutoHScroll | cs::Border},
    {ui::kOk, ControlKind::DefPushButton, 226, 235, 134, 26, u"确定发布", cs::Visible},
    {ui::kNoId, ControlKind::Static, 106, 25, 28, 8, u"发布人:", cs::Visible, kPublisherField},
    {ui::kNoId, ControlKind::Static, 98, 82, 36, 8, u"任务要求:", cs::Visible, kRequirementField},
    {ui::kNoId, ControlKind::Static, 98, 47, 36, 8, u"发布价格:", cs::Visible, kPriceField},
    {ui::kNoId, ControlKind::Static, 136, 65, 192, 8,
     u"格式说明: 每个价格用逗号进行分割，例如: 99,188,208", cs::Visible},
};

}  // namespace

const ui::DialogTemplate kCDlgTaskEditTemplate = {
    110, u"", 594, 298, ui::ds::Child, kControls,
};

}  // namespace korvana
