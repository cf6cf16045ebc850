#pragma once

// A task item's status as the service stores it: the page sends these values and shows them.

namespace korvana::TaskStatus {

inline constexpr char16_t kInProgress[] = u"0";
inline constexpr char16_t kPaid[] = u"1";
inline constexpr char16_t kReceived[] = u"2";
// Sent only: the service deletes the item rather than storing the value.
inline constexpr char16_t kDelete[] = u"99";

}  // namespace korvana::TaskStatus
