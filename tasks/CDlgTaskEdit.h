#pragma once

#include "platform/ui/Window.h"

namespace korvana {

// The publish page: publisher, price text and requirement, and "确定发布".
// The publish worker reaches the page (its fields and its button) through the page's handle.
class CDlgTaskEdit : public ui::Window {
 public:
  CDlgTaskEdit();

 protected:
  void OnInitDialog() override;
  // "确定发布", and Enter in the price field: the page is never ended by it.
  void OnOk() override;

 private:
  static void PublishTask(const ui::WindowRef& page);
  static void ReportPublication(int status);
};

}  // namespace korvana
