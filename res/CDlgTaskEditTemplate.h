#pragma once

#include "platform/ui/DialogTemplate.h"

namespace korvana {

// Template 110: the publish page.
extern const ui::DialogTemplate kCDlgTaskEditTemplate;

// Its controls, by id.
namespace CDlgTaskEditIds {
inline constexpr int kPublisherField = 1007;
inline constexpr int kRequirementField = 1008;
inline constexpr int kPriceField = 1018;
}  // namespace CDlgTaskEditIds

}  // namespace korvana
