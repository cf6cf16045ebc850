/*
 * Turns a folder on disk into one stored release, or into a one-line reason why not. Publish loads
 * both files through ReadAtMost, has ReleaseCheck hold the program against the version the
 * document announces, and only then turns to the store, passing a callback that compares the
 * candidate with the current release. The helpers explain a failure through the shared `problem`
 * string, which Refused wraps into an outcome.
 */
#include "service/api/ReleasePublisher.h"

#include <fstream>
#include <optional>
#include <system_error>

#include "service/api/ReleaseCheck.h"

namespace korvana::service {
namespace {

using Kind = ReleasePublisher::Outcome::Kind;

ReleasePublisher::Outcome Refused(std::string problem) {
  return {Kind::Refused, 0, "refused: " + std::move(problem)};
}

// The file's bytes, unless it is missing, unreadable or larger than `most` (then not read).
std::optional<std::string> ReadAtMost(const std::filesystem::path& folder, const std::string& name,
                                      std::uintmax_t most, std::string& problem) {
  const std::filesystem::path path = folder / name;
  std::error_code error;
  // With an error code passed, a path that cannot be examined yields false instead of throwing, so
  // it is reported as missing, and so is a directory of that name.
  if (!std::filesystem::is_regular_file(path, error)) {
    problem = path.string() + " is missing";
    return std::nullopt;
  }
  const std::uintmax_t size = std::filesystem::file_size(path, error);
  if (error) {
    problem = "cannot read " + path.string() + ": " + error.message();
    return std::nullopt;
  }
  // Tested before the buffer is allocated, so an oversized file costs no memory; a file of exactly
  // `most` bytes passes.
  if (size > most) {
    problem = name + " is " + std::to_string(size) + " bytes, more than the " +
              std::to_string(most) + " the update server serves";
    return std::nullopt;
  }
  std::ifstream file(path, std::ios::binary);
  std::string bytes(static_cast<std::size_t>(size), '\0');
  // If the file shrank since its size was taken, this read falls short and sets the fail state; if
  // it grew, the peek below finds another byte.
  file.read(bytes.data(), static_cast<std::streamsize>(size));
  // A file that changed its length meanwhile is being written: not a release to publish.
  if (!file || file.peek() != std::ifstream::traits_type::eof()) {
    problem = "cannot read " + path.string() + " whole (is it being written?)";
    return std::nullopt;
  }
  return bytes;
}

}  // namespace

ReleasePublisher::Outcome ReleasePublisher::Publish(StoreConnection& store,
                                                    const std::filesystem::path& folder,
                                                    std::time_t now) {
  std::string problem;
  std::optional<std::string> document =
      ReadAtMost(folder, "version.xml", ReleaseCheck::kMaxDocumentBytes, problem);
  if (!document) return Refused(problem);
  std::optional<std::string> program =
      ReadAtMost(folder, "files/main.exe", ReleaseCheck::kMaxProgramBytes, problem);
  if (!program) return Refused(problem);
  std::optional<std::string> version = ReleaseCheck::AnnouncedVersion(*document, problem);
  if (!version || !ReleaseCheck::ProgramCarries(*program, *version, problem)) {
    return Refused(problem);
  }

  StoredRelease release;
  release.version = *version;
  release.versionDocument = std::move(*document);
  release.program = std::move(*program);
  // Hashed from release.program because `program` was moved from on the line above.
  release.programDigest = ReleaseCheck::ProgramDigest(release.program);
  // Filled on both paths where the callback returns false. The dereference after the call relies
  // on this: no sequence has to mean that the callback declined.
  std::optional<Outcome> settled;
  const std::optional<std::int64_t> sequence =
      store.Releases().Publish(release, now, [&](const StoredRelease& current) {
        // All three must match. The same version with a different document or program is no repeat
        // and goes on to the IsNewer test.
        if (current.version == release.version &&
            current.versionDocument == release.versionDocument &&
            current.programDigest == release.programDigest) {
          settled = Outcome{Kind::AlreadyCurrent, current.sequence,
                            "release " + current.version + " is already the current one (#" +
                                std::to_string(current.sequence) + ")"};
          return false;
        }
        if (ReleaseCheck::IsNewer(release.version, current.version)) return true;
        settled = Refused("version " + release.version + " is not newer than " + current.version +
                          ", the current release; the Updater installs only newer versions "
                          "(to roll back, release the old code under a higher version)");
        return false;
      });
  if (!sequence) return *settled;
  return {Kind::Published, *sequence,
          "published release " + release.version + " (" + std::to_string(release.program.size()) +
              " bytes) as #" + std::to_string(*sequence) +
              "; every node serves it from its next request"};
}

}  // namespace korvana::service
