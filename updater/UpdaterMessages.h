#pragma once

// The Updater's private window messages. The same numbers are the progress bar's own range and
// position messages in the system's controls; these meanings hold only for the Updater dialog.

namespace korvana {

inline constexpr unsigned kUpdaterMessageBase = 0x400;

inline constexpr unsigned UM_DOWNLOAD_DONE = kUpdaterMessageBase + 1;    // 1025
inline constexpr unsigned UM_DOWNLOAD_FAILED = kUpdaterMessageBase + 2;  // 1026
// The download worker never waits on the dialog, so the bar's position travels posted; wParam is
// the percentage, 0 to 100.
inline constexpr unsigned UM_DOWNLOAD_PROGRESS = kUpdaterMessageBase + 3;  // 1027

}  // namespace korvana
