#pragma once

// Private window messages of the client. Workers report back to their windows with these;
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

// The client's own, for scripts that wait for it to be ready
inline constexpr unsigned UM_FIRST_LOAD_ENDED = kUserMessageBase + 200;  // 1224, the task hall's

// wParam of the hall's UM_REFRESH and of UM_SHOW_WAIT: the member did not ask for this load (the
// timed refresh), so its wait dialog shows without being read out to a screen reader.
inline constexpr unsigned kUnasked = 1;

}  // namespace korvana
