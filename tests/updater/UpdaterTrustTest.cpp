// What the Updater trusts: only a release signed with the configured key, only when its signed
// version is newer than the installed program's, only in a file it created itself, and only while
// no other Updater works on the folder. Every refusal keeps the old program in place, unchanged
// and not started, and leaves nothing behind.

#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/sys/FileVersion.h"
#include "platform/sys/OpenFolder.h"
#include "tests/fixtures/ScriptedHttpServer.h"
#include "tests/updater/UpdateFixture.h"
#include "tools/ReleaseFolder.h"
#include "updater/MainProgramDownload.h"

namespace korvana::test {
namespace {

namespace fs = std::filesystem;

using Boxes = std::vector<std::u16string>;
const std::u16string kTemporaryFileFailed(MainProgramDownload::kTemporaryFileFailed);
const std::u16string kNotConfigured(MainProgramDownload::kNotConfigured);
const std::u16string kAnotherUpdaterRunning(MainProgramDownload::kAnotherUpdaterRunning);
const std::u16string kNotNewer(MainProgramDownload::kNotNewer);

// The update server is the scripted one, answering every download with what the test serves.
class UpdaterTrust : public UpdateTest {
 protected:
  void Serve(const std::string& bytes) {
    server_.SetDefaultReply(ScriptedReply::Status(200, bytes));
  }
  void ServeRelease() {
    WriteRelease();
    Serve(SignedProgram());
  }
  // The update went through: the new program is in place, started, and nothing else is left.
  void ExpectUpdated() {
    EXPECT_EQ(boxes_, Boxes{});
    EXPECT_EQ(ReadFile(Installed()), newProgram_);
    EXPECT_TRUE(WaitForMark("new\n")) << Mark();
    EXPECT_EQ(TemporaryFiles(install_), std::set<std::string>{});
  }

  ScriptedHttpServer server_;
};

// The version signed inside the release against the one inside the installed program, compared
// number by number.
TEST_F(UpdaterTrust, InstallsOnlyAReleaseNewerThanTheInstalledProgram) {
  struct Case {
    const char* what;
    std::string installed;  // the installed program's version; empty: it carries none
    std::string release;
    bool installs;
  } cases[] = {
      {"the next release", "1.0.0.5", "1.0.0.6", true},
      {"10 after 9, not before it as text", "1.0.0.9", "1.0.0.10", true},
      {"a higher major version", "1.65535.65535.65535", "2.0.0.0", true},
      {"an installed program that names no version", "", "1.0.0.1", true},
      {"the installed release served again", "1.0.0.6", "1.0.0.6", false},
      {"an older release (a downgrade)", "1.0.0.7", "1.0.0.6", false},
      {"9 after 10, older though longer as text", "1.0.0.10", "1.0.0.9", false},
      {"an older major version", "2.0.0.0", "1.65535.65535.65535", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    boxes_.clear();
    fs::remove(install_ / "mark");
    oldProgram_ = StandInProgram("old", c.installed);
    WriteFile(Installed(), oldProgram_);
    newProgram_ = StandInProgram("new", c.release);
    WriteRelease(c.release);
    Serve(SignedProgram());

    EXPECT_EQ(RunUpdater(SettingsFor(server_.BaseUrl())), 0);

    if (c.installs) {
      ExpectUpdated();
    } else {
      EXPECT_EQ(boxes_, Boxes{kNotNewer});
      ExpectOldProgramUntouched();
      EXPECT_EQ(FolderEntries(install_), std::set<std::string>{"korvana"});
    }
  }
}

// Signed with the release key but naming no version (as programs built before they carried one):
// nothing shows it to be newer, so a replay of such an old release is refused as well.
TEST_F(UpdaterTrust, AReleaseWithoutASignedVersionIsRefused) {
  newProgram_ = StandInProgram("new", "");
  WriteFile(root_ / "built-korvana", newProgram_);
  std::string problem;
  ASSERT_TRUE(
      tools::WriteSignedProgram(root_ / "built-korvana", key_.secretKey, root_ / "signed", problem))
      << problem;
  Serve(ReadFile(root_ / "signed"));

  EXPECT_EQ(RunUpdater(SettingsFor(server_.BaseUrl())), 0);

  EXPECT_EQ(boxes_, Boxes{kNotNewer});
  ExpectOldProgramUntouched();
}

// Without a key nothing could verify: the member is told so before a byte is downloaded.
TEST_F(UpdaterTrust, WithoutAUsableReleaseKeyNothingIsDownloaded) {
  ServeRelease();
  for (const char* key : {"", "not a key", "0123456789abcdef"}) {
    SCOPED_TRACE(key);
    boxes_.clear();
    UpdaterSettings settings = SettingsFor(server_.BaseUrl());
    settings.releasePublicKey = key;

    EXPECT_EQ(RunUpdater(settings), 0);

    EXPECT_EQ(boxes_, Boxes{kNotConfigured});
    EXPECT_TRUE(server_.Requests().empty());
    ExpectOldProgramUntouched();
  }
}

// Another Updater holds the folder (as a second process would see the first): this one says so
// and touches nothing, not even the temporary file the other is writing.
TEST_F(UpdaterTrust, ASecondUpdaterOnTheFolderEndsWithoutTouchingIt) {
  ServeRelease();
  std::optional<sys::OpenFolder> first = sys::OpenFolder::Open(install_);
  ASSERT_TRUE(first && first->TryLock());
  WriteFile(install_ / "tempfile.Xy12Ab", "the other Updater's download");

  EXPECT_EQ(RunUpdater(SettingsFor(server_.BaseUrl())), 0);

  EXPECT_EQ(boxes_, Boxes{kAnotherUpdaterRunning});
  EXPECT_TRUE(server_.Requests().empty());
  EXPECT_EQ(ReadFile(Installed()), oldProgram_);
  EXPECT_EQ(ReadFile(install_ / "tempfile.Xy12Ab"), "the other Updater's download");
  EXPECT_EQ(FolderEntries(install_), (std::set<std::string>{"korvana", "tempfile.Xy12Ab"}));

  first.reset();
  boxes_.clear();
  EXPECT_EQ(RunUpdater(SettingsFor(server_.BaseUrl())), 0);
  ExpectUpdated();
}

// Whatever someone put where the download is to go is never opened: not followed to a file
// elsewhere, not written through a second name, not waited on as a FIFO, not entered as a folder.
// The Updater says it has no temporary file and leaves the thing as it was.
TEST_F(UpdaterTrust, NothingAlreadyAtTheTemporaryNameIsOpened) {
  ServeRelease();
  const std::string name = "tempfile.InTheW";
  const fs::path planted = install_ / name;
  const fs::path outside = root_ / "outside";
  const std::string outsideText = "a file of the member's, outside the folder\n";
  MainProgramDownload::SetTemporaryFileNameForTests(name);

  struct Case {
    const char* what;
    std::function<void()> plant;
    fs::file_type type;
  } cases[] = {
      {"a link to a file elsewhere", [&] { fs::create_symlink(outside, planted); },
       fs::file_type::symlink},
      {"a link to nothing", [&] { fs::create_symlink(root_ / "nowhere", planted); },
       fs::file_type::symlink},
      {"a second name of a file elsewhere", [&] { fs::create_hard_link(outside, planted); },
       fs::file_type::regular},
      {"a FIFO", [&] { ASSERT_EQ(mkfifo(planted.c_str(), 0600), 0); }, fs::file_type::fifo},
      {"a folder",
       [&] {
         fs::create_directory(planted);
         WriteFile(planted / "kept", "kept");
       },
       fs::file_type::directory},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    boxes_.clear();
    WriteFile(outside, outsideText);
    fs::permissions(outside, fs::perms::owner_read | fs::perms::owner_write);
    c.plant();

    EXPECT_EQ(RunUpdater(SettingsFor(server_.BaseUrl())), 0);

    EXPECT_EQ(boxes_, Boxes{kTemporaryFileFailed});
    EXPECT_EQ(ReadFile(Installed()), oldProgram_);
    EXPECT_EQ(fs::symlink_status(planted).type(), c.type);
    EXPECT_EQ(ReadFile(outside), outsideText);
    EXPECT_EQ(fs::status(outside).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_FALSE(fs::exists(root_ / "nowhere"));
    EXPECT_TRUE(server_.Requests().empty());
    fs::remove_all(planted);
  }
}

// A killed Updater leaves its temporary file; the next one removes it before it starts, and only
// files of its own naming: a link of that name goes without its target, other names stay.
TEST_F(UpdaterTrust, TemporaryFilesOfAKilledUpdaterAreRemovedByTheNextRun) {
  ServeRelease();
  const fs::path outside = root_ / "outside";
  WriteFile(outside, "outside");
  WriteFile(install_ / "tempfile.a1B2c3", "half a download");
  WriteFile(install_ / "tempfile.ZZZZZZ", "");
  WriteFile(install_ / "tempfile.txt", "the member's notes");
  fs::create_symlink(outside, install_ / "tempfile.L1nked");

  EXPECT_EQ(RunUpdater(SettingsFor(server_.BaseUrl())), 0);

  EXPECT_EQ(boxes_, Boxes{});
  EXPECT_EQ(ReadFile(Installed()), newProgram_);
  EXPECT_TRUE(WaitForMark("new\n")) << Mark();
  EXPECT_EQ(FolderEntries(install_),
            (std::set<std::string>{"korvana", "mark", "tempfile.txt", "tempfile.L1nked"}));
  EXPECT_EQ(ReadFile(outside), "outside");
}

}  // namespace
}  // namespace korvana::test
