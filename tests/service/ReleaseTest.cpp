// Releases published into the database: what the update server then serves, what publishing
// refuses, and that a refusal leaves the current release served.

#include <gtest/gtest.h>

#include <fstream>

#include "net/Http.h"
#include "service/api/ReleaseCheck.h"
#include "service/api/ReleasePublisher.h"
#include "tests/service/ReleaseFolders.h"
#include "tests/service/ServiceFixture.h"

namespace korvana::service::test {
namespace {

using Kind = ReleasePublisher::Outcome::Kind;

// Publishing calls ReleasePublisher directly on the fixture's store, while the checks go over HTTP
// to the running service. The tests thus show that a service already running picks up what was
// written to the database beside it.
class ReleaseTest : public ServiceFixture {
 protected:
  ReleasePublisher::Outcome PublishFolder(const std::filesystem::path& release) {
    return ReleasePublisher::Publish(*OpenStore(), release, Noon());
  }
  ReleasePublisher::Outcome Publish(const TestRelease& release) {
    return PublishFolder(release.folder);
  }
  int Get(const std::string& path, std::string& answer) { return HttpGet(update + path, answer); }
  // What the update server serves now: version.xml and main.exe, each answered 200.
  void ExpectServed(const TestRelease& release) {
    std::string answer;
    EXPECT_EQ(Get("/version.xml", answer), 200);
    EXPECT_EQ(answer, release.document);
    EXPECT_EQ(Get("/files/main.exe", answer), 200);
    // Compared with EXPECT_TRUE because EXPECT_EQ would print both programs, some 300 KB of binary
    // each, on a mismatch.
    EXPECT_TRUE(answer == release.program) << "not the program of " << release.version;
  }
  // Oldest first, by sequence, so the expected lists also pin the order of publishing.
  std::vector<std::string> StoredVersions() const {
    return QueryColumn("SELECT version FROM releases ORDER BY seq");
  }
};

TEST_P(ReleaseTest, APublishedReleaseIsServedByteForByte) {
  StartService();
  const TestRelease first = WriteTestRelease(folder / "r6", "1.0.0.6");
  const ReleasePublisher::Outcome published = Publish(first);
  ASSERT_EQ(published.kind, Kind::Published) << published.message;
  ExpectServed(first);
  std::string program;
  ASSERT_EQ(Get("/files/main.exe", program), 200);
  // The result is an optional compared with a string, so a signature that fails to verify
  // (nullopt) fails here as well as a wrong version.
  EXPECT_EQ(SignedVersionOf(program), "1.0.0.6") << "the download verifies and names its version";

  // The same release again changes nothing.
  const ReleasePublisher::Outcome again = Publish(first);
  EXPECT_EQ(again.kind, Kind::AlreadyCurrent) << again.message;
  // Publishing the same release again reports the sequence it already has, and the single stored
  // row below shows that no second copy was written.
  EXPECT_EQ(again.sequence, published.sequence);
  EXPECT_EQ(StoredVersions(), std::vector<std::string>{"1.0.0.6"});
}

// The next release replaces the current one on the very next request; the one before it stays
// stored, older ones go.
TEST_P(ReleaseTest, EachNewReleaseIsServedFromTheNextRequestAndOnlyTheOneBeforeIsKept) {
  StartService();
  std::int64_t sequence = 0;
  for (const char* version : {"1.0.0.6", "1.0.0.7", "1.0.0.10"}) {
    const TestRelease release = WriteTestRelease(folder / version, version);
    const ReleasePublisher::Outcome published = Publish(release);
    ASSERT_EQ(published.kind, Kind::Published) << published.message;
    // The first sequence must be above 0, and each later one above the one before.
    EXPECT_GT(published.sequence, sequence);
    sequence = published.sequence;
    ExpectServed(release);
  }
  EXPECT_EQ(StoredVersions(), (std::vector<std::string>{"1.0.0.7", "1.0.0.10"}));
}

// Each case spoils a good release of 1.0.0.7 published over 1.0.0.6.
TEST_P(ReleaseTest, AFaultyReleaseIsRefusedAndTheCurrentOneStaysServed) {
  StartService();
  const TestRelease current = WriteTestRelease(folder / "current", "1.0.0.6");
  ASSERT_EQ(Publish(current).kind, Kind::Published);
  const auto writeFile = [](const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
  };
  struct Case {
    const char* what;
    // Changes the files on disk only; the document and program strings in next keep the good
    // content, which the cases can use as raw material.
    std::function<void(const TestRelease& next)> spoil;
    const char* refusal;  // part of the message
  };
  const Case cases[] = {
      {"version.xml not XML",
       [&](const TestRelease& next) { writeFile(next.folder / "version.xml", "1.0.0.7"); },
       "not well-formed"},
      {"an entity in a document type",
       [&](const TestRelease& next) {
         writeFile(next.folder / "version.xml", "<!DOCTYPE v [<!ENTITY n \"1.0.0.7\">]><v>&n;</v>");
       },
       "document type"},
      {"a line break after the version",
       [&](const TestRelease& next) {
         writeFile(next.folder / "version.xml", "<Version>1.0.0.7\n</Version>");
       },
       "not a version"},
      {"a leading zero",
       [&](const TestRelease& next) {
         writeFile(next.folder / "version.xml", "<Version>1.0.0.07</Version>");
       },
       "not a version"},
      {"no version.xml",
       [](const TestRelease& next) { std::filesystem::remove(next.folder / "version.xml"); },
       "version.xml is missing"},
      {"no program",
       [](const TestRelease& next) { std::filesystem::remove(next.folder / "files/main.exe"); },
       "main.exe is missing"},
      {"a program without its signature",
       [&](const TestRelease& next) {
         // The version marker sits in the middle of the program, far from the end that is cut off,
         // so the version is still there and only the signature is at fault.
         writeFile(next.folder / "files/main.exe",
                   next.program.substr(0, next.program.size() - 72));
       },
       "not signed"},
      {"a program of another version",
       [&](const TestRelease& next) {
         // The other program is properly signed with the same key, so the signature check passes
         // and only the disagreement with version.xml remains.
         const TestRelease other = WriteTestRelease(folder / "other", "1.0.0.8");
         writeFile(next.folder / "files/main.exe", other.program);
       },
       "is file version 1.0.0.8"},
      {"a program larger than a node serves",
       [](const TestRelease& next) {
         // Growing a file this way fills it with zero bytes; the size ends exactly one byte above
         // the limit.
         std::filesystem::resize_file(next.folder / "files/main.exe",
                                      ReleaseCheck::kMaxProgramBytes + 1);
       },
       "more than"},
      {"an older version than the current one",
       [&](const TestRelease& next) {
         const TestRelease older = WriteTestRelease(folder / "older", "1.0.0.5");
         // Overwrites both version.xml and the program, so the folder agrees with itself and its
         // signature is good; only its age speaks against it.
         std::filesystem::copy(older.folder, next.folder,
                               std::filesystem::copy_options::recursive |
                                   std::filesystem::copy_options::overwrite_existing);
       },
       "not newer than 1.0.0.6"},
      {"the current version with another program",
       [&](const TestRelease& next) {
         // Seed 1 gives other bytes under the same version. An identical release is
         // AlreadyCurrent, but a different program under the current version has to be refused.
         const TestRelease rebuilt = WriteTestRelease(folder / "rebuilt", "1.0.0.6", 1);
         std::filesystem::copy(rebuilt.folder, next.folder,
                               std::filesystem::copy_options::recursive |
                                   std::filesystem::copy_options::overwrite_existing);
       },
       "not newer than 1.0.0.6"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Earlier cases removed, grew or replaced files here, so each one starts from a fresh folder.
    std::filesystem::remove_all(folder / "next");
    const TestRelease next = WriteTestRelease(folder / "next", "1.0.0.7");
    c.spoil(next);
    const ReleasePublisher::Outcome outcome = PublishFolder(next.folder);
    EXPECT_EQ(outcome.kind, Kind::Refused);
    EXPECT_NE(outcome.message.find(c.refusal), std::string::npos) << outcome.message;
    // Checked after each case, so a refusal that had already changed something is pinned to the
    // case that caused it.
    ExpectServed(current);
    EXPECT_EQ(StoredVersions(), std::vector<std::string>{"1.0.0.6"});
  }
}

// A node given a release folder serves that folder, whatever the database holds.
TEST_P(ReleaseTest, ANodeWithAReleaseFolderServesTheFolder) {
  // Set before StartService, so that the service starts with the folder in place.
  releaseFolder = folder / "disk";
  std::filesystem::create_directories(releaseFolder);
  std::ofstream(releaseFolder / "version.xml", std::ios::binary) << "<v>disk</v>";
  StartService();
  ASSERT_EQ(Publish(WriteTestRelease(folder / "r6", "1.0.0.6")).kind, Kind::Published);
  std::string answer;
  EXPECT_EQ(Get("/version.xml", answer), 200);
  EXPECT_EQ(answer, "<v>disk</v>");
  // The folder holds no program, though the release just published does. A 404 shows that the node
  // does not fall back to the database for a file its folder lacks.
  EXPECT_EQ(Get("/files/main.exe", answer), 404);
}

KORVANA_ON_EVERY_ENGINE(ReleaseTest);

}  // namespace
}  // namespace korvana::service::test
