#include "platform/sys/FileVersion.h"

#include "platform/sys/OwnProgram.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <optional>
#include <string>

namespace {

TEST(FileVersionTest, FormatsFourPartsAsUnsigned16BitNumbers) {
  struct Case {
    sys::FileVersion version;
    const char* text;
  };
  const Case cases[] = {
      {{1, 0, 0, 5}, "1.0.0.5"},
      {{1, 0, 0, 1}, "1.0.0.1"},
      {{0, 0, 0, 0}, "0.0.0.0"},
      {{65535, 10, 300, 65535}, "65535.10.300.65535"},
  };
  for (const Case& c : cases) EXPECT_EQ(sys::FormatFileVersion(c.version), c.text);
}

// The test program declares the client's version the way the client does; the build also hands
// the same setting over as text, so this shows the value travels intact into the program.
TEST(FileVersionTest, OwnVersionComesFromTheBuild) {
  EXPECT_EQ(sys::FormatFileVersion(sys::OwnFileVersion()), KORVANA_EXPECTED_VERSION);
}

// One way of writing each version: what FormatFileVersion writes, and nothing else.
TEST(FileVersionTest, ParsesOnlyTheCanonicalForm) {
  struct Case {
    const char* text;
    std::optional<sys::FileVersion> version;
  };
  const Case cases[] = {
      {"1.0.0.5", sys::FileVersion{1, 0, 0, 5}},
      {"0.0.0.0", sys::FileVersion{0, 0, 0, 0}},
      {"65535.65535.65535.65535", sys::FileVersion{65535, 65535, 65535, 65535}},
      {"1.0.0.10", sys::FileVersion{1, 0, 0, 10}},
      {"1.0.0.010", std::nullopt},
      {"1.0.0.08", std::nullopt},
      {"00.0.0.1", std::nullopt},
      {"1.0.0.65536", std::nullopt},
      {"1.0.0.99999999999", std::nullopt},
      {"1.0.0", std::nullopt},
      {"1.0.0.5.", std::nullopt},
      {"1.0.0.5.1", std::nullopt},
      {".1.0.0.5", std::nullopt},
      {"1..0.5", std::nullopt},
      {"1.0.0.-5", std::nullopt},
      {"1.0.0. 5", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(sys::ParseFileVersion(c.text), c.version) << c.text;
}

TEST(FileVersionTest, ComparesPartByPartAsNumbers) {
  EXPECT_LT((sys::FileVersion{1, 0, 0, 9}), (sys::FileVersion{1, 0, 0, 10}));
  EXPECT_LT((sys::FileVersion{1, 65535, 65535, 65535}), (sys::FileVersion{2, 0, 0, 0}));
  EXPECT_LT((sys::FileVersion{1, 0, 9, 65535}), (sys::FileVersion{1, 0, 10, 0}));
  EXPECT_EQ((sys::FileVersion{1, 0, 0, 6}), (sys::FileVersion{1, 0, 0, 6}));
}

TEST(FileVersionTest, FindsTheMarkerAmongAProgramsBytes) {
  using namespace std::string_literals;
  const std::string marker = sys::VersionMarker({1, 0, 0, 6});
  // In pieces: a whole marker written out here would be one more in this program's own bytes.
  EXPECT_TRUE(marker.starts_with("KORVANA_FILE_VERSION=")) << marker;
  EXPECT_TRUE(marker.ends_with("=1.0.0.6;")) << marker;
  struct Case {
    const char* what;
    std::string bytes;
    std::optional<sys::FileVersion> found;
  };
  const Case cases[] = {
      {"among binary bytes",
       "\x7F"
       "ELF\0\0"s +
           marker + "\0more"s,
       sys::FileVersion{1, 0, 0, 6}},
      {"twice, the same", marker + "\0"s + marker, sys::FileVersion{1, 0, 0, 6}},
      {"after a bare prefix", "KORVANA_FILE_VERSION=\0"s + marker, sys::FileVersion{1, 0, 0, 6}},
      {"none",
       "\x7F"
       "ELF\0\0 no version"s,
       std::nullopt},
      {"two that differ", marker + sys::VersionMarker({9, 0, 0, 0}), std::nullopt},
      {"without its end", "KORVANA_FILE_VERSION=1.0.0.6", std::nullopt},
      {"not canonical", "KORVANA_FILE_VERSION=1.0.0.06;", std::nullopt},
      {"cut off at the end of the bytes", marker.substr(0, marker.size() - 3), std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(sys::FindVersionMarker(c.bytes), c.found) << c.what;
}

// The build writes the marker into the program itself, and it names the program's own version:
// what the Updater reads from an installed or downloaded program.
TEST(FileVersionTest, TheProgramCarriesItsOwnVersionMarker) {
  std::ifstream file(sys::OwnProgramPath(), std::ios::binary);
  const std::string bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
  ASSERT_FALSE(bytes.empty());
  EXPECT_EQ(sys::FindVersionMarker(bytes), sys::OwnFileVersion());
}

}  // namespace
