#pragma once

// Conversions between the windows' UTF-16 text and the UTF-8 bytes of URLs, form bodies and
// answers, and the two ways request values are encoded.

#include <ctime>
#include <string>
#include <string_view>

namespace korvana {

// The whole text as UTF-8. Unpaired surrogates become U+FFFD.
std::string WideToUtf8(std::u16string_view text);

// The bytes up to the first zero byte as UTF-16; every invalid sequence becomes U+FFFD.
std::u16string Utf8ToWide(std::string_view bytes);

// Form-value escaping, in place: % # & ? = become %25 %23 %26 %3f %3d, in that order, so the
// percent signs inserted by the later steps stay as they are.
void EscapeFormValue(std::u16string& text);

// Appends every UTF-8 byte of the text (up to a zero byte) as %xx with lower-case hex digits.
void PercentEncodeAll(std::u16string_view text, std::string& out);

// Local time as "%Y-%m-%d %H:%M:%S"; empty when the time cannot be formatted.
// Throws std::invalid_argument when the time cannot be converted to local time.
std::u16string FormatTimestamp(std::time_t when);

// Replaces every non-overlapping occurrence, left to right; returns how many. An empty text to
// find replaces nothing.
int ReplaceText(std::u16string& text, std::u16string_view find, std::u16string_view replacement);

// Whole texts equal when A-Z and a-z are taken as the same letters; every other unit, other
// scripts' letters included, must match exactly.
bool EqualsIgnoringAsciiCase(std::u16string_view a, std::u16string_view b);

}  // namespace korvana
