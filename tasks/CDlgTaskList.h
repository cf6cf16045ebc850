#pragma once

#include "platform/ui/Window.h"

namespace korvana {

// The task management page: the period tabs over the grid of the member's task items.
class CDlgTaskList : public ui::Window {
 public:
  CDlgTaskList();

 protected:
  void OnInitDialog() override;
  void OnSize(int width, int height) override;

 private:
  void SetUpTabs();
  void SetUpGrid();
};

}  // namespace korvana
