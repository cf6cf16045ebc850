#pragma once

#include <filesystem>
#include <string>

#include "platform/ui/Window.h"

namespace korvana {

// The version check run before the main window: compares the program's own file version with
// the version the update server publishes. Its end code decides the start-up:
//   kVersionEqual     the main window opens
//   kVersionDiffers   the member was asked and the updater started or not; the program ends
//   kUpdateServerDown the update server did not answer with 200; the program ends
class CDlgCheckVersion : public ui::Window {
 public:
  static constexpr int kVersionEqual = 0;
  static constexpr int kVersionDiffers = 1;
  static constexpr int kUpdateServerDown = 2;

  // What became of a published other version, once the run has ended with kVersionDiffers.
  enum class UpdateOutcome { kNone, kDeclined, kUpdaterStarted, kUpdaterFailed };

  CDlgCheckVersion();

  UpdateOutcome Outcome() const { return outcome_; }

  // True when the member ended the check (Esc) before its result came: the end code is then the
  // dialog's Cancel, which shares its number with kUpdateServerDown but is no server failure.
  bool CancelledByMember() const { return cancelledByMember_; }

  // The updater lives beside the running program; tests point elsewhere (empty: back beside).
  static std::filesystem::path UpdaterPath();
  static void SetUpdaterPathForTests(std::filesystem::path path);

 protected:
  void OnInitDialog() override;
  // Enter confirms nothing: the check has no button and no question yet. Ending the run here
  // would end the program as if an update had been declined. Esc still ends the run.
  void OnOk() override {}
  void OnCancel() override;

 private:
  // The check worker: the only part that waits on the network. It posts its results to the
  // dialog's handle: the dialog may be destroyed before the last one (the first result, Enter or
  // Esc end its run early), and then they go nowhere.
  static void CheckVersion(const ui::WindowRef& dialog, const std::string& updateBase);
  ui::LResult OnVersionChecked(ui::LParam result);
  void OfferUpdate();

  bool settled_ = false;
  bool cancelledByMember_ = false;
  UpdateOutcome outcome_ = UpdateOutcome::kNone;
};

}  // namespace korvana
