#include "platform/sys/Utf8.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct DecodeCase {
  std::string bytes;
  std::vector<char32_t> codes;  // sys::kNotUtf8 for each sequence passed over
};

// Every sequence of the text, in order, as the client and the service both see it.
std::vector<char32_t> DecodeAll(const std::string& bytes) {
  std::vector<char32_t> codes;
  for (std::size_t pos = 0; pos < bytes.size();) codes.push_back(sys::DecodeUtf8(bytes, pos));
  return codes;
}

TEST(DecodeUtf8Test, DecodesEachLengthAndPassesOverWhatIsNotUtf8) {
  constexpr char32_t x = sys::kNotUtf8;
  const DecodeCase cases[] = {
      {"A\x7F", {U'A', 0x7F}},
      {"\xC2\x80\xDF\xBF", {0x80, 0x7FF}},
      {"\xE0\xA0\x80\xE4\xB8\xAD\xEF\xBF\xBF", {0x800, U'中', 0xFFFF}},
      {"\xF0\x90\x80\x80\xF4\x8F\xBF\xBF", {0x10000, 0x10FFFF}},
      {"\xC0\xAF", {x, x}},                // overlong: C0 and C1 never lead
      {"\xE0\x9F\xBF", {x, x, x}},         // overlong three-byte form
      {"\xF0\x8F\xBF\xBF", {x, x, x, x}},  // overlong four-byte form
      {"\xED\xA0\x80", {x, x, x}},         // a surrogate
      {"\xED\x9F\xBF", {0xD7FF}},          // just below the surrogates
      {"\xF4\x90\x80\x80", {x, x, x, x}},  // above U+10FFFF
      {"\xF5\x80", {x, x}},
      {"\x80", {x}},      // a continuation byte alone
      {"\xE4\xB8", {x}},  // cut off at the end: once
      {"\xE4\xB8"
       "A",
       {x, U'A'}},  // cut off before another character
      {"\xF0\x9F\x98", {x}},
  };
  for (const DecodeCase& c : cases) {
    EXPECT_EQ(DecodeAll(c.bytes), c.codes) << testing::PrintToString(c.bytes);
  }
}

}  // namespace
