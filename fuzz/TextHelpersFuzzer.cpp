// The text helpers over any bytes and any UTF-16 text: conversions round-trip what is valid and
// replace only what is not; form escaping can be undone; percent-encoding appends only %xx in
// lower case; the time stamp fails only with std::invalid_argument.

#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <exception>
#include <stdexcept>
#include <string>
#include <string_view>

#include "fuzz/FuzzCheck.h"
#include "net/TextHelpers.h"

namespace {

using korvana::fuzz::Check;
using korvana::fuzz::Fail;
using korvana::fuzz::IsCleanUtf16;

// UTF-8 validity from the code point each sequence decodes to, the other way round from the
// helpers, which judge by the lead byte's allowed second bytes.
bool IsValidUtf8(std::string_view bytes) {
  std::size_t i = 0;
  while (i < bytes.size()) {
    const auto lead = static_cast<unsigned char>(bytes[i]);
    std::size_t length = 1;
    char32_t code = lead;
    char32_t minimum = 0;
    if (lead >= 0x80) {
      if ((lead & 0xE0) == 0xC0) {
        length = 2, code = lead & 0x1F, minimum = 0x80;
      } else if ((lead & 0xF0) == 0xE0) {
        length = 3, code = lead & 0x0F, minimum = 0x800;
      } else if ((lead & 0xF8) == 0xF0) {
        length = 4, code = lead & 0x07, minimum = 0x10000;
      } else {
        return false;
      }
    }
    if (i + length > bytes.size()) return false;
    for (std::size_t k = 1; k < length; ++k) {
      const auto next = static_cast<unsigned char>(bytes[i + k]);
      if ((next & 0xC0) != 0x80) return false;
      code = (code << 6) | (next & 0x3F);
    }
    if (code < minimum || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return false;
    i += length;
  }
  return true;
}

std::string_view UpToZero(std::string_view bytes) { return bytes.substr(0, bytes.find('\0')); }

// The text as it comes back from UTF-8: up to the first zero unit, lone surrogates replaced.
std::u16string Repaired(std::u16string_view text) {
  std::u16string repaired;
  for (std::size_t i = 0; i < text.size() && text[i] != 0; ++i) {
    const char16_t unit = text[i];
    const bool high = unit >= 0xD800 && unit <= 0xDBFF;
    const bool low = unit >= 0xDC00 && unit <= 0xDFFF;
    if (high && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      repaired += unit;
      repaired += text[++i];
    } else {
      repaired += (high || low) ? u'\uFFFD' : unit;
    }
  }
  return repaired;
}

void CheckUtf8ToWide(std::string_view bytes) {
  const std::u16string text = korvana::Utf8ToWide(bytes);
  Check(IsCleanUtf16(text), "Utf8ToWide gives UTF-16 without NUL or lone surrogate");
  const std::string_view used = UpToZero(bytes);
  Check(text == korvana::Utf8ToWide(used), "Utf8ToWide stops at the first zero byte");
  if (IsValidUtf8(used)) {
    Check(korvana::WideToUtf8(text) == used, "valid UTF-8 round-trips");
  } else {
    Check(text.find(u'\uFFFD') != std::u16string::npos, "invalid UTF-8 leaves a U+FFFD");
  }
}

void CheckWideToUtf8(std::u16string_view text) {
  const std::string bytes = korvana::WideToUtf8(text);
  Check(bytes.size() <= text.size() * 3, "WideToUtf8 takes at most three bytes per unit");
  Check(korvana::Utf8ToWide(bytes) == Repaired(text), "UTF-16 round-trips through UTF-8");
}

// The escaping undone: each of the five escapes back to its character, nothing else touched.
std::u16string Unescaped(std::u16string_view escaped) {
  static constexpr std::pair<std::u16string_view, char16_t> kEscapes[] = {
      {u"%25", u'%'}, {u"%23", u'#'}, {u"%26", u'&'}, {u"%3f", u'?'}, {u"%3d", u'='}};
  std::u16string text;
  for (std::size_t i = 0; i < escaped.size(); ++i) {
    if (escaped[i] != u'%') {
      text += escaped[i];
      continue;
    }
    bool known = false;
    for (const auto& [escape, character] : kEscapes) {
      if (escaped.substr(i, 3) == escape) {
        text += character;
        i += 2;
        known = true;
        break;
      }
    }
    if (!known) Fail("EscapeFormValue leaves only its five escapes after a percent sign");
  }
  return text;
}

void CheckEscapeFormValue(std::u16string_view text) {
  std::u16string escaped(text);
  korvana::EscapeFormValue(escaped);
  Check(escaped.find_first_of(u"#&?=") == std::u16string::npos,
        "EscapeFormValue leaves no # & ? =");
  Check(Unescaped(escaped) == text, "EscapeFormValue decodes back to its input");
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;  // upper case included: the login's values go out in lower case only
}

void CheckPercentEncodeAll(std::u16string_view text) {
  const std::string before = "user?username=";
  std::string out = before;
  korvana::PercentEncodeAll(text, out);
  Check(out.compare(0, before.size(), before) == 0, "PercentEncodeAll only appends");
  const std::string_view added = std::string_view(out).substr(before.size());
  Check(added.size() % 3 == 0, "PercentEncodeAll appends whole %xx triples");
  std::string decoded;
  for (std::size_t i = 0; i < added.size(); i += 3) {
    const int high = HexDigit(added[i + 1]);
    const int low = HexDigit(added[i + 2]);
    Check(added[i] == '%' && high >= 0 && low >= 0,
          "PercentEncodeAll appends only %xx, xx lower-case");
    decoded += static_cast<char>(high * 16 + low);
  }
  Check(decoded == UpToZero(korvana::WideToUtf8(text)),
        "PercentEncodeAll encodes the UTF-8 bytes up to a zero byte");
}

bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

// "...Y-MM-DD HH:MM:SS": the year may be longer or negative far from today.
bool LooksLikeTimestamp(std::u16string_view text) {
  constexpr std::u16string_view kTail = u"-00-00 00:00:00";
  if (text.size() < kTail.size() + 1) return false;
  const std::u16string_view tail = text.substr(text.size() - kTail.size());
  for (std::size_t i = 0; i < kTail.size(); ++i) {
    if (IsDigit(kTail[i]) ? !IsDigit(tail[i]) : tail[i] != kTail[i]) return false;
  }
  return IsDigit(text[text.size() - kTail.size() - 1]);
}

void CheckFormatTimestamp(std::time_t when) {
  try {
    const std::u16string stamp = korvana::FormatTimestamp(when);
    Check(stamp.empty() || LooksLikeTimestamp(stamp), "FormatTimestamp gives Y-MM-DD HH:MM:SS");
  } catch (const std::invalid_argument&) {
    // A time that has no local time: the one failure the caller is told to expect.
  } catch (const std::exception&) {
    Fail("FormatTimestamp throws only std::invalid_argument");
  }
}

void CheckReplaceText(std::u16string text, std::u16string_view find,
                      std::u16string_view replacement) {
  const std::u16string before = text;
  const int count = korvana::ReplaceText(text, find, replacement);
  Check(count >= 0, "ReplaceText counts from zero");
  if (count == 0) return Check(text == before, "ReplaceText without a match changes nothing");
  const auto grown =
      static_cast<long long>(replacement.size()) - static_cast<long long>(find.size());
  Check(
      static_cast<long long>(text.size()) == static_cast<long long>(before.size()) + count * grown,
      "ReplaceText replaces exactly the occurrences it counts");
}

// One byte below 0xC0 is that unit, so the characters the escapes care about are one mutation
// away; a byte from 0xC0 up picks the top six bits of any other unit and the next two bytes the
// rest.
char16_t UnitFrom(FuzzedDataProvider& input) {
  const auto lead = input.ConsumeIntegral<std::uint8_t>();
  if (lead < 0xC0) return lead;
  const auto rest = input.ConsumeIntegral<std::uint16_t>();
  return static_cast<char16_t>(((lead - 0xC0) << 10) | (rest & 0x3FF));
}

std::u16string TextFrom(FuzzedDataProvider& input, std::size_t units) {
  std::u16string text;
  for (std::size_t i = 0; i < units && input.remaining_bytes() > 0; ++i) text += UnitFrom(input);
  return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  CheckUtf8ToWide(bytes);

  FuzzedDataProvider input(data, size);
  CheckFormatTimestamp(static_cast<std::time_t>(input.ConsumeIntegral<std::int64_t>()));
  const std::u16string find = TextFrom(input, input.ConsumeIntegralInRange<std::size_t>(0, 3));
  const std::u16string replacement =
      TextFrom(input, input.ConsumeIntegralInRange<std::size_t>(0, 4));
  const std::u16string text = TextFrom(input, input.remaining_bytes());
  CheckWideToUtf8(text);
  CheckEscapeFormValue(text);
  CheckPercentEncodeAll(text);
  CheckReplaceText(text, find, replacement);
  return 0;
}
