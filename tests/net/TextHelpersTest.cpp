#include "net/TextHelpers.h"

#include <gtest/gtest.h>

#include <limits>
#include <stdexcept>
#include <string>

namespace korvana {
namespace {

struct Utf8Case {
  std::u16string text;
  std::string bytes;
};

TEST(WideToUtf8Test, ConvertsEveryCase) {
  const Utf8Case cases[] = {
      {u"", ""},
      {u"abc", "abc"},
      {u"中", "\xE4\xB8\xAD"},
      {u"é", "\xC3\xA9"},
      {u"\U0001F600", "\xF0\x9F\x98\x80"},  // surrogate pair
      {u"a\U0001F600b", std::string("a\xF0\x9F\x98\x80") + "b"},
      {std::u16string(u"a\0b", 3), std::string("a\0b", 3)},    // the whole text, zeros included
      {std::u16string(1, u'\xD83D'), "\xEF\xBF\xBD"},          // lone high surrogate
      {std::u16string(1, u'\xDE00') + u"x", "\xEF\xBF\xBDx"},  // lone low surrogate
  };
  for (const auto& [text, bytes] : cases) {
    EXPECT_EQ(WideToUtf8(text), bytes) << "case " << bytes;
  }
}

TEST(Utf8ToWideTest, ConvertsEveryCase) {
  const Utf8Case cases[] = {
      {u"", ""},
      {u"abc", "abc"},
      {u"中", "\xE4\xB8\xAD"},
      {u"\U0001F600", "\xF0\x9F\x98\x80"},                // becomes a surrogate pair
      {u"a", std::string("a\0b", 3)},                     // stops at the first zero byte
      {u"中\uFFFD", "\xE4\xB8\xAD\xE4\xB8"},              // ends inside a multi-byte sequence
      {u"\uFFFDA", std::string("\xE4\xB8") + "A"},        // cut short before an ASCII byte
      {u"\uFFFD", "\x80"},                                // stray continuation byte
      {u"\uFFFD\uFFFD", "\xC0\xAF"},                      // overlong form
      {u"\uFFFD\uFFFD\uFFFD", "\xED\xA0\x80"},            // encoded surrogate
      {u"\uFFFD\uFFFD\uFFFD\uFFFD", "\xF4\x90\x80\x80"},  // above U+10FFFF
      {u"a\uFFFDb", std::string("a\xFF") + "b"},
      {u"\uFFFD", "\xEF\xBF\xBD"},                        // a real U+FFFD is valid
      {u"\U0001F600\uFFFD", "\xF0\x9F\x98\x80\xF0\x9F"},  // a pair, then a cut-off one
      // Texts longer than a word, whose bytes above 0x7F come after the first eight.
      {u"2026-12-18 10:00:00", "2026-12-18 10:00:00"},
      {u"12345678中", "12345678\xE4\xB8\xAD"},
      {u"123456789\uFFFD", "123456789\xFF"},
      {u"1234567\uFFFDabcdefgh",
       "1234567\xFF"
       "abcdefgh"},                                      // the last byte of a word
      {u"12345678", std::string("12345678\0\xFF", 10)},  // the bad byte lies past the zero
  };
  for (const auto& [text, bytes] : cases) {
    EXPECT_EQ(Utf8ToWide(bytes), text) << "case " << bytes;
  }
}

TEST(Utf8ToWideTest, RoundTripsEveryCodePointClass) {
  const std::u16string text = u"A\u00FF\u0800\u4E2D\uFFFF\U00010000\U0010FFFF";
  EXPECT_EQ(Utf8ToWide(WideToUtf8(text)), text);
}

TEST(EscapeFormValueTest, ReplacesTheFiveCharactersInOrder) {
  const std::pair<std::u16string, std::u16string> cases[] = {
      {u"", u""},
      {u"a=b&c", u"a%3db%26c"},
      {u"100%", u"100%25"},
      {u"%3d", u"%253d"},
      {u"?", u"%3f"},
      {u"#", u"%23"},
      {u"%#&?=", u"%25%23%26%3f%3d"},
      {u"1 + 1", u"1 + 1"},
      {u"中文\r\n行", u"中文\r\n行"},
  };
  for (auto [text, escaped] : cases) {
    EscapeFormValue(text);
    EXPECT_EQ(text, escaped);
  }
}

TEST(PercentEncodeAllTest, EncodesEveryByteInLowerCase) {
  const std::pair<std::u16string, std::string> cases[] = {
      {u"", ""},
      {u"abc", "%61%62%63"},
      {u"中", "%e4%b8%ad"},
      {u"\t", "%09"},
      {u"&%", "%26%25"},
      {u"138", "%31%33%38"},
      {u"\U0001F600", "%f0%9f%98%80"},
      {std::u16string(u"a\0b", 3), "%61"},  // stops at the first zero byte
  };
  for (const auto& [text, encoded] : cases) {
    std::string out;
    PercentEncodeAll(text, out);
    EXPECT_EQ(out, encoded);
  }
}

TEST(PercentEncodeAllTest, AppendsToWhatTheOutputHolds) {
  std::string out = "x=";
  PercentEncodeAll(u"ab", out);
  EXPECT_EQ(out, "x=%61%62");
}

TEST(FormatTimestampTest, FormatsLocalTimeZeroPadded) {
  std::tm local{};
  local.tm_year = 2014 - 1900;
  local.tm_mon = 2;
  local.tm_mday = 2;
  local.tm_hour = 9;
  local.tm_min = 5;
  local.tm_sec = 7;
  local.tm_isdst = -1;
  EXPECT_EQ(FormatTimestamp(std::mktime(&local)), u"2014-03-02 09:05:07");
}

TEST(FormatTimestampTest, TimeBeyondLocalTimeIsAnInvalidArgument) {
  EXPECT_THROW(FormatTimestamp(std::numeric_limits<std::time_t>::max()), std::invalid_argument);
}

struct ReplaceCase {
  std::u16string text;
  std::u16string find;
  std::u16string replacement;
  std::u16string result;
  int count;
};

TEST(ReplaceTextTest, ReplacesNonOverlappingOccurrencesLeftToRight) {
  const ReplaceCase cases[] = {
      {u"aaa", u"aa", u"b", u"ba", 1},    {u"a\nb\n", u"\n", u"\r\n", u"a\r\nb\r\n", 2},
      {u"a", u"a", u"aa", u"aa", 1},  // does not look at what it inserted
      {u"abc", u"x", u"y", u"abc", 0},    {u"abc", u"", u"y", u"abc", 0},
      {u"abcabc", u"b", u"", u"acac", 2}, {u"", u"a", u"b", u"", 0},
  };
  for (auto c : cases) {
    EXPECT_EQ(ReplaceText(c.text, c.find, c.replacement), c.count);
    EXPECT_EQ(c.text, c.result);
  }
}

struct CaseCompareCase {
  std::u16string a;
  std::u16string b;
  bool equal;
};

TEST(EqualsIgnoringAsciiCaseTest, FoldsOnlyAsciiLettersOverWholeTexts) {
  const CaseCompareCase cases[] = {
      {u"TASK_ID", u"task_id", true},
      {u"AbC-09", u"aBc-09", true},
      {u"", u"", true},
      {u"1.0.0.5", u"1.0.0.5\n", false},  // a prefix is another text
      {u"1.0.0.05", u"1.0.0.5", false},
      {u"[", u"{", false},  // 0x5B and 0x7B differ by the case bit but are no letters
      {u"@", u"`", false},
      {u"\u00C4", u"\u00E4", false},  // other scripts' letters must match exactly
      {u"\u0130", u"i", false},
  };
  for (const CaseCompareCase& c : cases) {
    EXPECT_EQ(EqualsIgnoringAsciiCase(c.a, c.b), c.equal) << WideToUtf8(c.a);
    EXPECT_EQ(EqualsIgnoringAsciiCase(c.b, c.a), c.equal) << WideToUtf8(c.b);
  }
}

}  // namespace
}  // namespace korvana
