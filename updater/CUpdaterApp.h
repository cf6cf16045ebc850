#pragma once

#include <memory>

#include "updater/CUpdaterDlg.h"

namespace korvana {

// The Updater program: its one window, run modally from start to end.
class CUpdaterApp {
 public:
  CUpdaterApp();
  ~CUpdaterApp();

  // Runs the window; false whatever happened, as there is nothing left to run after it.
  bool InitInstance();

 private:
  std::unique_ptr<CUpdaterDlg> dialog_;
};

}  // namespace korvana
