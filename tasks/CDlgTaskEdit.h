#pragma once

#include "platform/ui/Window.h"

namespace korvana {

// The publish page: publisher, price text and requirement, and "确定发布".
class CDlgTaskEdit : public ui::Window {
 public:
  CDlgTaskEdit();

 protected:
  void OnInitDialog() override;
};

}  // namespace korvana
