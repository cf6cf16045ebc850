/*
 * Checks that protected bytes can be opened again with the same key and with no other, and how the
 * key file behind them is created, kept and replaced. ProtectData and UnprotectData take no key:
 * they find it through the config folder, so the environment variable set by the fixture decides
 * which key a test uses. Failure is reported as an empty optional.
 */
#include "platform/sys/DataProtection.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

#include "ScopedEnv.h"
#include "tests/fixtures/TempFolders.h"

namespace {

using korvana::test::TempFolder;

// Every test gets its own key: the config folder points into a fresh temporary folder.
class DataProtectionTest : public ::testing::Test {
 protected:
  std::filesystem::path KeyPath() const { return temp_.Path() / "korvana" / "protect.key"; }

  TempFolder temp_;
  // Declared after the folder because it takes its path from it.
  ScopedEnv config_{"XDG_CONFIG_HOME", temp_.Path().native()};
};

TEST_F(DataProtectionTest, RoundTripsBytesAndHidesThem) {
  const std::string password = "pass\xE5\xAF\x86\xE7\xA0\x81 with & = ?";
  // The plain texts cover no bytes at all, bytes above 0x7F and a run of zeros, which would be
  // lost if the data were handled as a zero-terminated string.
  for (const std::string& plain : {std::string(), password, std::string(1000, '\0')}) {
    std::optional<std::string> sealed = sys::ProtectData(plain);
    ASSERT_TRUE(sealed.has_value());
    // An empty text is found at position 0 of any string, so the search would fail for it whatever
    // the sealed bytes are.
    if (!plain.empty()) {
      EXPECT_EQ(sealed->find(plain), std::string::npos);
    }
    EXPECT_EQ(sys::UnprotectData(*sealed), plain);
  }
}

TEST_F(DataProtectionTest, SealingTwiceGivesDifferentBytes) {
  // Two failed calls would compare equal, so this also fails if neither call gives a result.
  EXPECT_NE(sys::ProtectData("secret"), sys::ProtectData("secret"));
}

TEST_F(DataProtectionTest, KeyFileIsCreatedOnFirstUsePrivateAndKept) {
  ASSERT_FALSE(std::filesystem::exists(KeyPath()));
  std::optional<std::string> sealed = sys::ProtectData("secret");
  ASSERT_TRUE(sealed.has_value());

  struct stat info {};
  ASSERT_EQ(stat(KeyPath().c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  EXPECT_EQ(info.st_size, 32);
  // A later call (a later run of the program) uses the same key.
  EXPECT_EQ(sys::UnprotectData(*sealed), "secret");
}

TEST_F(DataProtectionTest, TamperedOrTruncatedBytesFail) {
  std::string sealed = sys::ProtectData("secret").value();
  // The first byte, one further in and the last are changed in turn; flipping one bit makes sure
  // the byte really differs.
  for (std::size_t at : {std::size_t{0}, std::size_t{30}, sealed.size() - 1}) {
    std::string tampered = sealed;
    tampered[at] ^= 0x01;
    EXPECT_FALSE(sys::UnprotectData(tampered).has_value()) << "byte " << at;
  }
  EXPECT_FALSE(sys::UnprotectData(sealed.substr(0, sealed.size() - 1)).has_value());
  EXPECT_FALSE(sys::UnprotectData("").has_value());
  // A remembered password written in plain text must not pass for protected bytes.
  EXPECT_FALSE(sys::UnprotectData("a plain password that is long enough here").has_value());
}

TEST_F(DataProtectionTest, BytesOfAnotherKeyFail) {
  std::string sealed = sys::ProtectData("secret").value();
  TempFolder otherUser;
  // From here on the config folder is another one, without the key that sealed the bytes above.
  ScopedEnv otherConfig("XDG_CONFIG_HOME", otherUser.Path().native());
  EXPECT_FALSE(sys::UnprotectData(sealed).has_value());
}

TEST_F(DataProtectionTest, DamagedKeyFileIsReplacedWithAPrivateKey) {
  std::filesystem::create_directories(KeyPath().parent_path());
  // Five bytes stand where a key of 32 is expected.
  std::ofstream(KeyPath()) << "short";

  std::optional<std::string> sealed = sys::ProtectData("secret");
  ASSERT_TRUE(sealed.has_value());
  EXPECT_EQ(sys::UnprotectData(*sealed), "secret");
  struct stat info {};
  ASSERT_EQ(stat(KeyPath().c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  EXPECT_EQ(info.st_size, 32);
}

TEST_F(DataProtectionTest, KeyPathThatIsNotAFileIsLeftAlone) {
  std::filesystem::create_directories(KeyPath());
  // With a folder in the key's place there is no key to use, so the call fails instead of removing
  // what it found.
  EXPECT_FALSE(sys::ProtectData("secret").has_value());
  EXPECT_TRUE(std::filesystem::is_directory(KeyPath()));
}

}  // namespace
