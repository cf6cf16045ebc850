/*
 * Builds signed release folders for tests and reads the version back out of a program.
 * WriteTestRelease wraps a version marker in filler, hands the file to the release tool and
 * returns what the tool wrote. SignedVersionOf goes the other way: it checks the signature first
 * and then looks for the marker. Both use one key pair made on first use, so a program verifies
 * only in the process that signed it.
 */
#include "tests/service/ReleaseFolders.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "platform/sys/FileVersion.h"
#include "platform/sys/SignatureCheck.h"
#include "tools/ReleaseFolder.h"

namespace korvana::service::test {
namespace {

const sys::SignKeyPair& Key() {
  static const sys::SignKeyPair key = sys::MakeSignKeyPair().value();
  return key;
}

std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

}  // namespace

TestRelease WriteTestRelease(const std::filesystem::path& folder, const std::string& version,
                             int seed) {
  // Every byte value, the NUL included, around the version marker, as in a built program.
  std::string program;
  // Because 7 is odd, each run of 256 steps gives every byte value once; seed 1 turns the first
  // byte from 0 into 1 and shifts the rest alike.
  for (int i = 0; i < 150000; ++i) program.push_back(static_cast<char>(i * 7 + seed));
  program += sys::VersionMarker(*sys::ParseFileVersion(version));
  for (int i = 0; i < 150000; ++i) program.push_back(static_cast<char>(i * 13 + seed));
  std::filesystem::create_directories(folder);
  const std::filesystem::path built = folder.parent_path() / (folder.filename().string() + ".bin");
  // The temporary stream closes at the end of this statement, so the file is complete before the
  // tool reads it.
  std::ofstream(built, std::ios::binary) << program;
  std::string problem;
  EXPECT_TRUE(tools::WriteReleaseFolder(built, Key().secretKey, version, folder, problem))
      << problem;
  return {version, folder, ReadFile(folder / "version.xml"),
          ReadFile(folder / "files" / "main.exe")};
}

std::optional<std::string> SignedVersionOf(std::string_view program) {
  const std::optional<std::size_t> payload = sys::VerifySigned(program, Key().publicKey);
  if (!payload) return std::nullopt;
  // Only the bytes before the signature are searched, so a marker counts only where the signature
  // covers it.
  const std::optional<sys::FileVersion> version =
      sys::FindVersionMarker(program.substr(0, *payload));
  if (!version) return std::nullopt;
  return sys::FormatFileVersion(*version);
}

}  // namespace korvana::service::test
