#pragma once

// Release folders as korvana-sign release writes them, with the tool's own code, around a
// stand-in program of a given version, signed with a key made for the test process.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace korvana::service::test {

struct TestRelease {
  std::string version;
  std::filesystem::path folder;
  std::string document;  // version.xml as written
  std::string program;   // files/main.exe as written, signed
};

// `seed` varies the program's bytes, so that two releases of one version differ.
TestRelease WriteTestRelease(const std::filesystem::path& folder, const std::string& version,
                             int seed = 0);

// The version a program carries when its signature verifies with the test key; nothing else.
std::optional<std::string> SignedVersionOf(std::string_view program);

}  // namespace korvana::service::test
