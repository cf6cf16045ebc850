#pragma once

#include "platform/ui/Window.h"

namespace korvana {

// The publish page: publisher, price text and requirement, and "确定发布".
class CDlgTaskEdit : public ui::Window {
 public:
  static constexpr int kPublisherField = 1007;
  static constexpr int kPriceField = 1018;
  static constexpr int kRequirementField = 1008;

  CDlgTaskEdit();

 protected:
  void OnInitDialog() override;
};

}  // namespace korvana
