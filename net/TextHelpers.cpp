/*
 * Converts text between UTF-16 and UTF-8 and builds the request encodings on top of that. Decoding
 * cuts the bytes at the first zero byte, then tries the cheapest way first: a plain copy for
 * ASCII, an exact-size decode for valid UTF-8, and a slower pass that puts in replacement
 * characters. Form escaping works on UTF-16 through ReplaceText, while percent-encoding works on
 * the converted bytes. The functions share no mutable state.
 */
#include "net/TextHelpers.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <utility>

#include "platform/sys/Utf8.h"

namespace korvana {
namespace {

constexpr char32_t kReplacementChar = 0xFFFD;

bool IsHighSurrogate(char16_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool IsLowSurrogate(char16_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

// The lead byte carries the sequence length and each later byte six bits: U+20AC becomes E2 82 AC.
// Surrogates are not checked here; WideToUtf8 pairs or replaces them first.
void AppendUtf8(char32_t code, std::string& out) {
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xC0 | (code >> 6));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    out += static_cast<char>(0xE0 | (code >> 12));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (code >> 18));
    out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
}

// Code points from 0x10000 up become a surrogate pair: 0x1F600 less 0x10000 is 0xF600, whose upper
// bits give D83D and lower ten bits DE00.
void AppendUtf16(char32_t code, std::u16string& out) {
  if (code < 0x10000) {
    out += static_cast<char16_t>(code);
  } else {
    code -= 0x10000;
    out += static_cast<char16_t>(0xD800 + (code >> 10));
    out += static_cast<char16_t>(0xDC00 + (code & 0x3FF));
  }
}

// The UTF-16 length of valid UTF-8: one unit per lead byte, two for a four-byte sequence.
std::size_t Utf16Length(std::string_view bytes) {
  std::size_t units = 0;
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    // Continuation bytes (10xxxxxx) add nothing; the next line adds the second unit of a surrogate
    // pair.
    units += (byte & 0xC0) != 0x80;
    units += byte >= 0xF0;
  }
  return units;
}

// Most fields of an answer (ids, prices, times, phone numbers) are ASCII, looked at a word at a
// time.
bool IsAscii(std::string_view bytes) {
  std::size_t pos = 0;
  for (; pos + sizeof(std::uint64_t) <= bytes.size(); pos += sizeof(std::uint64_t)) {
    std::uint64_t word;
    // Copied through memcpy because the text may start at any alignment. The mask tests the top
    // bit of all eight bytes, so byte order does not matter.
    std::memcpy(&word, bytes.data() + pos, sizeof word);
    if ((word & 0x8080808080808080ULL) != 0) return false;
  }
  for (; pos < bytes.size(); ++pos) {
    if (static_cast<unsigned char>(bytes[pos]) >= 0x80) return false;
  }
  return true;
}

// Answers are nearly always valid UTF-8, so they are decoded straight into a buffer of the exact
// length; false at the first invalid sequence.
bool DecodeValid(std::string_view bytes, std::u16string& out) {
  // For invalid input this length can be wrong, so every write below is checked against the end.
  out.resize(Utf16Length(bytes));
  char16_t* unit = out.data();
  char16_t* const end = unit + out.size();
  std::size_t pos = 0;
  while (pos < bytes.size()) {
    const auto byte = static_cast<unsigned char>(bytes[pos]);
    if (byte < 0x80) {
      if (unit == end) return false;
      *unit++ = byte;
      ++pos;
      continue;
    }
    // The loop itself does not advance here: it relies on DecodeUtf8 moving pos past what it read.
    const char32_t code = sys::DecodeUtf8(bytes, pos);
    if (code == sys::kNotUtf8 || end - unit < (code < 0x10000 ? 1 : 2)) return false;
    if (code < 0x10000) {
      *unit++ = static_cast<char16_t>(code);
    } else {
      *unit++ = static_cast<char16_t>(0xD800 + ((code - 0x10000) >> 10));
      *unit++ = static_cast<char16_t>(0xDC00 + ((code - 0x10000) & 0x3FF));
    }
  }
  // Units left over mean that the length and the decoded text disagree, which counts as invalid
  // too.
  return unit == end;
}

std::u16string DecodeReplacingInvalid(std::string_view bytes) {
  std::u16string out;
  // Enough for any input, since no sequence gives more UTF-16 units than it has bytes.
  out.reserve(bytes.size());
  std::size_t pos = 0;
  while (pos < bytes.size()) {
    const char32_t code = sys::DecodeUtf8(bytes, pos);
    AppendUtf16(code == sys::kNotUtf8 ? kReplacementChar : code, out);
  }
  return out;
}

}  // namespace

std::string WideToUtf8(std::u16string_view text) {
  std::string out;
  // The upper bound: a single unit takes at most three bytes, and a surrogate pair takes four for
  // its two units.
  out.reserve(text.size() * 3);
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char16_t unit = text[i];
    if (IsHighSurrogate(unit) && i + 1 < text.size() && IsLowSurrogate(text[i + 1])) {
      // Undoes the split in AppendUtf16: D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
      const char32_t code = 0x10000 + ((unit - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      AppendUtf8(code, out);
      ++i;
    } else if (IsHighSurrogate(unit) || IsLowSurrogate(unit)) {
      AppendUtf8(kReplacementChar, out);
    } else {
      AppendUtf8(unit, out);
    }
  }
  return out;
}

std::u16string Utf8ToWide(std::string_view bytes) {
  // Without a zero byte find returns npos, and substr then keeps everything.
  bytes = bytes.substr(0, bytes.find('\0'));
  if (IsAscii(bytes)) return std::u16string(bytes.begin(), bytes.end());
  std::u16string out;
  if (DecodeValid(bytes, out)) return out;
  // Starts again from the first byte; what DecodeValid had written is dropped.
  return DecodeReplacingInvalid(bytes);
}

void EscapeFormValue(std::u16string& text) {
  // The percent sign goes first so that the later steps' percent signs are not escaped again.
  ReplaceText(text, u"%", u"%25");
  ReplaceText(text, u"#", u"%23");
  ReplaceText(text, u"&", u"%26");
  ReplaceText(text, u"?", u"%3f");
  ReplaceText(text, u"=", u"%3d");
}

void PercentEncodeAll(std::u16string_view text, std::string& out) {
  static constexpr char kHex[] = "0123456789abcdef";
  const std::string bytes = WideToUtf8(text);
  for (const char byte : bytes) {
    if (byte == '\0') break;
    // char may be signed, and a negative value would index outside kHex; byte 0xE4 becomes %e4.
    const auto value = static_cast<unsigned char>(byte);
    out += '%';
    out += kHex[value >> 4];
    out += kHex[value & 0x0F];
  }
}

std::u16string FormatTimestamp(std::time_t when) {
  std::tm local{};
  if (localtime_r(&when, &local) == nullptr) {
    throw std::invalid_argument("time cannot be converted to local time");
  }
  std::array<char, 128> buffer{};
  // strftime returns 0 when the result does not fit, which makes the returned text empty.
  const std::size_t length =
      std::strftime(buffer.data(), buffer.size(), "%Y-%m-%d %H:%M:%S", &local);
  return Utf8ToWide(std::string_view(buffer.data(), length));
}

int ReplaceText(std::u16string& text, std::u16string_view find, std::u16string_view replacement) {
  // An empty match would never move start forward, and the loop below would not end.
  if (find.empty()) return 0;
  std::size_t pos = text.find(find);
  if (pos == std::u16string::npos) return 0;
  std::u16string result;
  result.reserve(text.size());
  std::size_t start = 0;
  int count = 0;
  // The search runs on the original text, so inserted replacements are not searched again: "aaa"
  // with "aa" replaced by "b" gives "ba" and a count of 1.
  for (; pos != std::u16string::npos; pos = text.find(find, start)) {
    result.append(text, start, pos - start);
    result.append(replacement);
    start = pos + find.size();
    ++count;
  }
  result.append(text, start, std::u16string::npos);
  text = std::move(result);
  return count;
}

bool EqualsIgnoringAsciiCase(std::u16string_view a, std::u16string_view b) {
  auto lower = [](char16_t c) { return c >= u'A' && c <= u'Z' ? char16_t(c - u'A' + u'a') : c; };
  // Texts of different lengths compare unequal.
  return std::ranges::equal(a, b, [&](char16_t x, char16_t y) { return lower(x) == lower(y); });
}

}  // namespace korvana
