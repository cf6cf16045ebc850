#pragma once

#include "platform/ui/Window.h"

namespace korvana {

// The publish page: publisher, price text and requirement, and "确定发布".
//
// The publish worker reaches the page through `this` (its fields and its button). The main
// window creates the page once and the program ends without destroying it; whoever destroys one
// (a test) waits until "确定发布" is enabled again.
class CDlgTaskEdit : public ui::Window {
 public:
  CDlgTaskEdit();

 protected:
  void OnInitDialog() override;
  // "确定发布", and Enter in the price field: the page is never ended by it.
  void OnOk() override;

 private:
  void PublishTask();
  void ReportPublication(int status);
};

}  // namespace korvana
