#include "platform/sys/FileVersion.h"

#include <gtest/gtest.h>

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

}  // namespace
