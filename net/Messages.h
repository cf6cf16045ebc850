#pragma once

// Private window messages of both programs. Workers report back to their windows with these;
// every one carries wParam 0 and lParam 0 unless noted, and every handler returns 0.

namespace korvana {

inline constexpr unsigned kUserMessageBase = 0x400;

// Main program
inline constexpr unsigned UM_LIST_LOADED = kUserMessageBase + 90;          // 1114
inline constexpr unsigned UM_NEED_LOGIN = kUserMessageBase + 101;          // 1125
inline constexpr unsigned UM_LOGGED_IN = kUserMessageBase + 102;           // 1126
inline constexpr unsigned UM_SHOW_WAIT = kUserMessageBase + 103;           // 1127
inline constexpr unsigned UM_HIDE_WAIT = kUserMessageBase + 104;           // 1128
inline constexpr unsigned UM_REFRESH = kUserMessageBase + 105;             // 1129
inline constexpr unsigned UM_START_MESSAGE_POLL = kUserMessageBase + 106;  // 1130
inline constexpr unsigned UM_SCROLL_TO_END = kUserMessageBase + 107;       // 1131
inline constexpr unsigned UM_ANSWER_READY = kUserMessageBase + 108;        // 1132
inline constexpr unsigned UM_ONLINE_COUNT_READY = kUserMessageBase + 109;  // 1133
inline constexpr unsigned UM_DETAILS_READY = kUserMessageBase + 110;       // 1134
inline constexpr unsigned UM_VERSION_CHECKED = kUserMessageBase + 111;  // 1135, lParam: 0, 1 or 2

// Updater. The same numbers are the progress bar's own range and position messages; these
// meanings hold only for the Updater dialog's window.
inline constexpr unsigned UM_DOWNLOAD_DONE = kUserMessageBase + 1;    // 1025
inline constexpr unsigned UM_DOWNLOAD_FAILED = kUserMessageBase + 2;  // 1026
// The download worker never waits on the dialog, so the bar's position travels posted; wParam is
// the percentage, 0 to 100.
inline constexpr unsigned UM_DOWNLOAD_PROGRESS = kUserMessageBase + 3;  // 1027

}  // namespace korvana
