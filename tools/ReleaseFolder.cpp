/*
 * Turns a program file into a release: checks that its embedded version equals the requested one,
 * appends a signature trailer and writes the result along with a small version document.
 * ReadProgram is the common way in for the bytes and WriteBytes the way out. A step that fails
 * fills `problem` and ends the work, so later steps can rely on the earlier ones.
 */
#include "tools/ReleaseFolder.h"

#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>

#include "platform/sys/AtomicFile.h"
#include "platform/sys/FileVersion.h"

namespace korvana::tools {
namespace {

// Beside the target, then renamed over it: the update server never serves half a file.
bool WriteBytes(const std::filesystem::path& path, std::string_view bytes, std::string& problem) {
  using std::filesystem::perms;
  constexpr perms kReadable =
      perms::owner_read | perms::owner_write | perms::group_read | perms::others_read;
  if (sys::WriteFileAtomically(path, bytes, kReadable)) return true;
  problem = "cannot write " + path.string();
  return false;
}

// The Updater installs a release only when the version inside the signed program is newer than
// the installed one's, and the client's check settles only when the published version is its
// own: the version published must be the program's.
bool CarriesVersion(const std::filesystem::path& program, const sys::FileVersion& version,
                    std::string& problem) {
  std::optional<std::string> bytes = ReadProgram(program);
  if (!bytes) {
    problem = "cannot read the program " + program.string();
    return false;
  }
  std::optional<sys::FileVersion> carried = sys::FindVersionMarker(*bytes);
  if (carried == version) return true;
  problem = program.string() +
            (carried ? " is file version " + sys::FormatFileVersion(*carried)
                     : std::string(" carries no file version")) +
            ", not " + sys::FormatFileVersion(version);
  return false;
}

}  // namespace

std::optional<std::string> ReadProgram(const std::filesystem::path& path) {
  std::error_code error;
  // An ifstream can open a directory on some platforms, so the kind is checked first; the
  // error_code overload keeps a missing path from throwing.
  if (!std::filesystem::is_regular_file(path, error)) return std::nullopt;
  std::ifstream file(path, std::ios::binary);
  std::string bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
  // A failed open sets failbit without eofbit and ends here; an empty file gives an empty string,
  // not nullopt.
  if (!file && !file.eof()) return std::nullopt;
  return bytes;
}

// The version goes in without XML escaping; WriteReleaseFolder passes only text that
// ParseFileVersion accepted.
std::string VersionDocument(std::string_view version) {
  std::ostringstream document;
  document << "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<Version>" << version << "</Version>\n";
  return document.str();
}

bool WriteSignedProgram(const std::filesystem::path& program, const sys::SignSecretKey& key,
                        const std::filesystem::path& signedPath, std::string& problem) {
  std::optional<std::string> bytes = ReadProgram(program);
  if (!bytes) {
    problem = "cannot read the program " + program.string();
    return false;
  }
  std::string trailer = sys::MakeSignatureTrailer(*bytes, key);
  // A trailer of any other length counts as a failed signing, and nothing is written.
  if (trailer.size() != sys::kSignatureTrailerBytes) {
    problem = "cannot sign: no signing library";
    return false;
  }
  return WriteBytes(signedPath, *bytes + trailer, problem);
}

bool WriteReleaseFolder(const std::filesystem::path& program, const sys::SignSecretKey& key,
                        std::string_view version, const std::filesystem::path& folder,
                        std::string& problem) {
  std::optional<sys::FileVersion> published = sys::ParseFileVersion(version);
  if (!published) {
    problem = "the version must look like 1.0.0.6: four numbers up to 65535, no leading zeros";
    return false;
  }
  if (!CarriesVersion(program, *published, problem)) return false;
  std::error_code error;
  // Makes `folder` too when it is missing; folders that exist already are no error.
  std::filesystem::create_directories(folder / "files", error);
  if (error) {
    problem = "cannot create " + (folder / "files").string() + ": " + error.message();
    return false;
  }
  // A failed program write stops the && and leaves version.xml untouched.
  return WriteSignedProgram(program, key, folder / "files" / "main.exe", problem) &&
         WriteBytes(folder / "version.xml", VersionDocument(version), problem);
}

}  // namespace korvana::tools
