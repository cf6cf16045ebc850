#pragma once

// One UTF-8 decoder for the service client and the service. What to do with a sequence that is
// not UTF-8 is the caller's: the client shows U+FFFD in its place, the service refuses the text.

#include <cstddef>
#include <string_view>

namespace sys {

inline constexpr char32_t kNotUtf8 = 0xFFFFFFFF;

// Decodes the sequence that starts at bytes[pos] (pos < bytes.size()) and moves pos past it.
// Overlong forms, surrogates, code points above U+10FFFF and cut-off sequences give kNotUtf8 and
// are passed over by their longest start that could still have been valid, at least one byte:
// a character cut off at the end counts once.
inline char32_t DecodeUtf8(std::string_view bytes, std::size_t& pos) {
  const auto lead = static_cast<unsigned char>(bytes[pos++]);
  if (lead < 0x80) return lead;
  // The length by lead byte, and the range of the second byte that rules out overlong forms,
  // surrogates and code points above U+10FFFF.
  int length = 0;
  unsigned char secondMin = 0x80, secondMax = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) secondMin = 0xA0;
    if (lead == 0xED) secondMax = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) secondMin = 0x90;
    if (lead == 0xF4) secondMax = 0x8F;
  } else {
    return kNotUtf8;
  }
  char32_t code = lead & (0xFF >> (length + 1));
  for (int i = 1; i < length; ++i) {
    if (pos >= bytes.size()) return kNotUtf8;
    const auto next = static_cast<unsigned char>(bytes[pos]);
    if (next < (i == 1 ? secondMin : 0x80) || next > (i == 1 ? secondMax : 0xBF)) return kNotUtf8;
    code = (code << 6) | (next & 0x3F);
    ++pos;
  }
  return code;
}

}  // namespace sys
