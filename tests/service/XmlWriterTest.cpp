// The answers' XML: every byte that needs escaping is escaped wherever it falls, and nothing
// else changes, however the text lines up with the words the writer scans.

#include "service/api/XmlWriter.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace korvana::service::test {
namespace {

// One byte at a time, the plain way.
std::string Escaped(std::string_view text) {
  std::string escaped;
  for (const char c : text) {
    switch (c) {
      case '&':
        escaped += "&amp;";
        break;
      case '<':
        escaped += "&lt;";
        break;
      case '>':
        escaped += "&gt;";
        break;
      case '\r':
        escaped += "&#13;";
        break;
      default:
        escaped += c;
    }
  }
  return escaped;
}

std::string Document(std::string_view text) {
  return "<?xml version=\"1.0\" encoding=\"utf-8\"?><R>" + Escaped(text) + "</R>";
}

TEST(XmlWriterTest, EachSpecialByteIsEscapedAtEveryOffset) {
  // ASCII, Chinese, and bytes that are the specials with the high bit set.
  const std::string fillers[] = {"a", "\xE5\x9B\xBE", "\xA6\xBC\xBE\x8D"};
  for (const std::string& filler : fillers) {
    for (const char special : {'&', '<', '>', '\r'}) {
      for (std::size_t length = 1; length <= 40; ++length) {
        for (std::size_t at = 0; at < length; ++at) {
          std::string text;
          while (text.size() < length) text += filler;
          text.resize(length);
          text[at] = special;
          ASSERT_EQ(XmlWriter::RootText("R", text), Document(text))
              << "byte " << int(special) << " at " << at << " of " << length;
        }
      }
    }
  }
}

TEST(XmlWriterTest, EveryByteValueOutsideTheFourPassesUnchanged) {
  std::string text;
  for (int round = 0; round < 3; ++round) {
    for (int c = 1; c < 256; ++c) text += static_cast<char>(c);
    text += "<<&&>>\r\r";  // specials side by side, across word boundaries in later rounds
  }
  EXPECT_EQ(XmlWriter::RootText("R", text), Document(text));
  EXPECT_EQ(XmlWriter::RootText("R", ""), Document(""));
}

TEST(XmlWriterTest, RecordsGrowPastTheFirstRoom) {
  XmlWriter xml("List", 0);
  std::string expected = "<?xml version=\"1.0\" encoding=\"utf-8\"?><List>";
  for (int i = 0; i < 200; ++i) {
    const std::string text = std::string(static_cast<std::size_t>(i), '<') + "\xE5\x9B\xBE";
    xml.BeginRecord("Item");
    xml.Field("Text", text);
    xml.EndRecord();
    expected += "<Item><Text>" + Escaped(text) + "</Text></Item>";
  }
  EXPECT_EQ(xml.Finish(), expected + "</List>");
}

// What a parameter may hold: UTF-8 of XML characters only, whether the text is ASCII throughout,
// or the bad byte comes after plain ASCII or after other UTF-8.
TEST(XmlWriterTest, TextCanBeHeldOnlyWhenItIsUtf8OfXmlCharacters) {
  struct Case {
    std::string_view text;
    bool holds;
  };
  using namespace std::string_view_literals;
  const Case cases[] = {
      {"", true},
      {"0123456789abcdef ~!\"#$%&'()*+,-./:;<=>?@[]^_`{|}\x7f"sv, true},
      {"tab\tnew line\ncarriage return\r", true},
      {"\xE5\x9B\xBE and \xC3\xA9 and \xF0\x9F\x98\x80", true},
      {"\x00"sv, false},
      {"plain text, then \x01", false},
      {"\x01, then plain text for more than sixteen bytes", false},
      {"sixteen bytes of text, \xC3\xA9, and sixteen bytes more", true},
      {"sixteen bytes of text, \xC3, and sixteen bytes more", false},
      {"\x1F", false},
      {"\x0B", false},
      {"\xC3", false},
      {"abc\xC3(", false},
      {"\xE5\x9B\xBE\x80", false},
      {"\xED\xA0\x80", false},  // a surrogate
      {"\xEF\xBF\xBE", false},  // U+FFFE
      {"\xC0\xAF", false},      // an overlong '/'
  };
  for (const Case& c : cases) {
    EXPECT_EQ(XmlWriter::CanHold(c.text), c.holds) << testing::PrintToString(std::string(c.text));
  }
}

}  // namespace
}  // namespace korvana::service::test
