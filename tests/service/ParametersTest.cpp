// Query strings and form bodies as the handlers read them: %XX decoded wherever it stands,
// everything else taken as it is, and nothing at all from a malformed escape.

#include "service/api/Parameters.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace korvana::service::test {
namespace {

TEST(ParametersTest, EscapesAreDecodedWhereverTheyStand) {
  struct Case {
    const char* encoded;
    const char* name;
    std::optional<std::string> value;  // none: no such name
  };
  const Case cases[] = {
      {"token=0123abcdef", "token", "0123abcdef"},
      {"note=a%20b", "note", "a b"},
      {"note=%41%42c", "note", "ABc"},
      {"note=ab%43", "note", "abC"},
      {"note=%e4%bd%a0", "note", "\xe4\xbd\xa0"},
      {"note=1+1%3d2", "note", "1+1=2"},
      {"%6eote=x", "note", "x"},
      {"note", "note", ""},
      {"note=", "note", ""},
      {"a=1&&note=2&", "note", "2"},
      {"note=1&note=2", "note", "2"},
      {"a=1", "note", std::nullopt},
  };
  for (const Case& c : cases) {
    const auto parameters = Parameters::Parse(c.encoded);
    ASSERT_TRUE(parameters) << c.encoded;
    const std::string* value = parameters->Find(c.name);
    if (!c.value) {
      EXPECT_EQ(value, nullptr) << c.encoded;
      continue;
    }
    ASSERT_NE(value, nullptr) << c.encoded;
    EXPECT_EQ(*value, *c.value) << c.encoded;
  }
}

TEST(ParametersTest, AMalformedEscapeOrTextNoAnswerCanCarryRefusesTheWhole) {
  for (const char* encoded : {"note=%", "note=ab%4", "note=%4g", "note=%zz1", "a=1&note=50%",
                              "no%2=1", "note=%00", "note=%ff", "note=%c0%af"}) {
    EXPECT_FALSE(Parameters::Parse(encoded)) << encoded;
  }
}

}  // namespace
}  // namespace korvana::service::test
