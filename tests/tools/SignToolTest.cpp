/*
 * Runs the korvana-sign commands inside the test process through RunSignTool, with string streams
 * in place of the console. Each test gets a temporary folder holding a small made-up program that
 * carries file version 1.0.0.6. Most tests make a key with keygen first, then sign, verify or
 * release with it, and judge the result by exit status, messages and the files left behind. In
 * these tests status 0 is success, 1 a command that was refused or failed, and 2 a wrong command
 * line.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "platform/sys/FileVersion.h"
#include "platform/sys/SignatureCheck.h"
#include "tests/fixtures/TempFolders.h"
#include "tools/KeyFiles.h"
#include "tools/SignCommands.h"

namespace korvana::tools {
namespace {

namespace fs = std::filesystem;

// Binary mode keeps the bytes as they are. A file that cannot be opened reads as an empty string,
// not as an error.
std::string ReadAll(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

void WriteFile(const fs::path& path, const std::string& bytes) {
  // The stream is a temporary, so the file is flushed and closed when the statement ends and the
  // tool can read it at once.
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// What one run of the tool left: its exit status and the text of its two streams.
struct ToolRun {
  int status;
  std::string out;
  std::string err;
};

class SignToolTest : public ::testing::Test {
 protected:
  void SetUp() override { WriteFile(folder_ / "program", program_); }

  ToolRun Tool(std::vector<std::string> arguments) {
    std::ostringstream out, err;
    int status = RunSignTool(arguments, out, err);
    return {status, out.str(), err.str()};
  }
  std::string Path(const std::string& name) const { return (folder_ / name).string(); }
  // A failed assertion here returns from this helper only; the test that called it goes on.
  void Keygen(const std::string& name) { ASSERT_EQ(Tool({"keygen", Path(name)}).status, 0); }

  korvana::test::TempFolder temp_{"korvana-sign"};
  // Initialized from temp_, so it must stay declared after it.
  fs::path folder_ = temp_.Path();
  // As a built program: somewhere among its bytes, the marker of its file version.
  std::string program_ = std::string(
                             "\x7F"
                             "ELF",
                             4) +
                         std::string(3000, 'k') + '\0' + sys::VersionMarker({1, 0, 0, 6}) + '\0' +
                         "end";
};

TEST_F(SignToolTest, KeygenWritesAPrivateSecretKeyAndPrintsItsPublicHalf) {
  ToolRun run = Tool({"keygen", Path("release.key")});
  ASSERT_EQ(run.status, 0) << run.err;

  // The mask keeps just the permission bits for owner, group and others. The key file must give
  // group and others nothing.
  fs::perms secretMode = fs::status(Path("release.key")).permissions() & fs::perms::all;
  EXPECT_EQ(secretMode, fs::perms::owner_read | fs::perms::owner_write);
  // Parses the first 128 characters only, leaving out whatever follows them in the file. The
  // public key derived from this secret is then compared with both the printed one and the .pub
  // file.
  auto secret = sys::ParseSignSecretKey(ReadAll(Path("release.key")).substr(0, 128));
  ASSERT_TRUE(secret);
  std::string publicHex = sys::SignKeyHex(sys::PublicKeyOf(*secret));
  EXPECT_EQ(run.out, publicHex + "\n");
  EXPECT_EQ(ReadAll(Path("release.key.pub")), publicHex + "\n");
}

TEST_F(SignToolTest, KeygenKeepsAnExistingKeyUnlessForced) {
  Keygen("release.key");
  std::string first = ReadAll(Path("release.key"));

  ToolRun refused = Tool({"keygen", Path("release.key")});
  EXPECT_EQ(refused.status, 1);
  EXPECT_NE(refused.err.find("--force"), std::string::npos);
  // The refusal must leave the old key byte for byte as it was, since programs signed with it
  // depend on that key.
  EXPECT_EQ(ReadAll(Path("release.key")), first);

  EXPECT_EQ(Tool({"keygen", "--force", Path("release.key")}).status, 0);
  EXPECT_NE(ReadAll(Path("release.key")), first);
  // No file of the name with .new added may remain beside the key once it is replaced.
  EXPECT_FALSE(fs::exists(Path("release.key.new")));
}

TEST_F(SignToolTest, SignedProgramVerifiesAndCarriesTheProgramUnchanged) {
  Keygen("release.key");
  ASSERT_EQ(Tool({"sign", "--key", Path("release.key"), Path("program"), Path("signed")}).status,
            0);

  ToolRun verified = Tool({"verify", "--public-key", Path("release.key.pub"), Path("signed")});
  EXPECT_EQ(verified.status, 0) << verified.err;
  EXPECT_NE(verified.out.find("file version 1.0.0.6"), std::string::npos) << verified.out;
  std::string signedBytes = ReadAll(Path("signed"));
  // Signing only appends: the program's bytes come first, unchanged, and the file ends with the
  // marker.
  EXPECT_EQ(signedBytes.substr(0, program_.size()), program_);
  EXPECT_TRUE(signedBytes.ends_with("KVSIGN01"));
  // The key given as hex text works as the file does.
  std::string hex = ReadAll(Path("release.key.pub")).substr(0, 64);
  EXPECT_EQ(Tool({"verify", "--public-key", hex, Path("signed")}).status, 0);
}

// Each way a signed file can fail to be the release: verify says no.
TEST_F(SignToolTest, VerifyRejectsOtherBytesAndOtherKeys) {
  Keygen("release.key");
  Keygen("other.key");
  Tool({"sign", "--key", Path("release.key"), Path("program"), Path("signed")});
  std::string good = ReadAll(Path("signed"));
  std::string changedPayload = good;
  // Byte 10 lies in the run of 'k' that starts at offset 4, so 'k' (0x6B) becomes 'j' (0x6A). The
  // version marker is untouched, which leaves the signature as the only thing that can give the
  // change away.
  changedPayload[10] ^= 0x01;
  std::string changedSignature = good;
  // Five bytes past the program's end is inside the appended part, ahead of the closing marker, so
  // the file still looks signed.
  changedSignature[program_.size() + 5] ^= 0x01;
  WriteFile(Path("other-program"), program_ + "more");
  Tool({"sign", "--key", Path("release.key"), Path("other-program"), Path("other-signed")});
  std::string otherSigned = ReadAll(Path("other-signed"));
  // The last 72 bytes of another file signed with the same key, ending in the eight of KVSIGN01,
  // set behind this program. Key and form are right; only the bytes signed differ.
  std::string trailerMoved = program_ + otherSigned.substr(otherSigned.size() - 72);

  struct Case {
    const char* what;
    std::string bytes;
    const char* key;
  } cases[] = {
      {"a changed program byte", changedPayload, "release.key.pub"},
      {"a changed signature byte", changedSignature, "release.key.pub"},
      {"the signature of other bytes", trailerMoved, "release.key.pub"},
      {"another key", good, "other.key.pub"},
      {"no trailer at all", program_, "release.key.pub"},
  };
  for (const Case& c : cases) {
    // The same file is rewritten for each case. Truncation matters for the last one, which is
    // shorter than those before it.
    WriteFile(Path("candidate"), c.bytes);
    ToolRun run = Tool({"verify", "--public-key", Path(c.key), Path("candidate")});
    EXPECT_EQ(run.status, 1) << c.what;
    EXPECT_NE(run.err.find("no good signature"), std::string::npos) << c.what;
  }
}

TEST_F(SignToolTest, ReleaseWritesTheFolderTheUpdateServerServes) {
  Keygen("release.key");
  ToolRun run = Tool({"release", "--key", Path("release.key"), "--version", "1.0.0.6",
                      Path("program"), Path("release")});
  ASSERT_EQ(run.status, 0) << run.err;

  // Compared as a whole, so the XML declaration, the line ends and the bare version text are all
  // fixed by this test.
  EXPECT_EQ(ReadAll(Path("release/version.xml")),
            "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<Version>1.0.0.6</Version>\n");
  auto key = ReadPublicKey(Path("release.key.pub"), run.err);
  ASSERT_TRUE(key);
  std::string served = ReadAll(Path("release/files/main.exe"));
  // On success the result holds the length of the program part, which the next check uses to cut
  // the signature off.
  auto payload = sys::VerifySigned(served, *key);
  ASSERT_TRUE(payload);
  EXPECT_EQ(served.substr(0, *payload), program_);
}

// A file version is written one way only: "1.0.0.010" would be 10 to one reader and 8 to
// another, and the Updater compares the versions it reads.
TEST_F(SignToolTest, ReleaseAcceptsOnlyCanonicalVersions) {
  Keygen("release.key");
  // Only the first case is both well formed and equal to the program's own version. The others
  // fail on their form: leading zeros, too few or too many parts, a part above 65535, an empty
  // part, or stray characters such as a trailing space or line end.
  struct Case {
    const char* version;
    bool accepted;
  } cases[] = {
      {"1.0.0.6", true},    {"1.0.0.010", false}, {"1.0.0.08", false},  {"01.0.0.6", false},
      {"1.0.0.06", false},  {"1.0.0", false},     {"1.0.0.6.1", false}, {"1.0.0.65536", false},
      {"1.0.0.x", false},   {"1..0.6", false},    {"1.0.0.6 ", false},  {"+1.0.0.6", false},
      {"1.0.0.6\n", false}, {"", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.version);
    // Without this, the files written by the accepted first case would still be there when the
    // refused ones are checked.
    fs::remove_all(Path("release"));
    ToolRun run = Tool({"release", "--key", Path("release.key"), "--version", c.version,
                        Path("program"), Path("release")});
    EXPECT_EQ(run.status, c.accepted ? 0 : 1) << run.err;
    if (!c.accepted) {
      EXPECT_NE(run.err.find("no leading zeros"), std::string::npos) << run.err;
    }
    EXPECT_EQ(fs::exists(Path("release/version.xml")), c.accepted);
    EXPECT_EQ(fs::exists(Path("release/files/main.exe")), c.accepted);
  }
}

// The version published must be the one signed inside the program, or the Updater would refuse
// the release (or the client ask again and again).
TEST_F(SignToolTest, ReleaseRefusesAVersionThatIsNotTheProgramsOwn) {
  Keygen("release.key");
  // Starts like the other program but has no version marker. The literal is split after \x7F
  // because the E of ELF would otherwise be read as another hex digit.
  WriteFile(Path("unversioned"),
            "\x7F"
            "ELF no version here");
  struct Case {
    const char* program;
    const char* version;
    const char* said;
  } cases[] = {
      {"program", "1.0.0.7", "is file version 1.0.0.6, not 1.0.0.7"},
      {"unversioned", "1.0.0.6", "carries no file version"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.program);
    ToolRun run = Tool({"release", "--key", Path("release.key"), "--version", c.version,
                        Path(c.program), Path("release")});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find(c.said), std::string::npos) << run.err;
    // The refusal comes before anything is written, not even the folder, so the cases need no
    // cleaning up between them.
    EXPECT_FALSE(fs::exists(Path("release")));
  }
}

// Help that was asked for gives status 0; the same general usage text gives 2 when no command was
// named.
TEST_F(SignToolTest, UsageErrorsAndHelp) {
  struct Case {
    std::vector<std::string> arguments;
    int status;
    const char* shown;
  } cases[] = {
      {{}, 2, "Usage: korvana-sign COMMAND"},
      {{"--help"}, 0, "Usage: korvana-sign COMMAND"},
      {{"publish"}, 2, "unknown command publish"},
      {{"keygen", "--help"}, 0, "Usage: korvana-sign keygen"},
      {{"sign", "--help"}, 0, "Usage: korvana-sign sign"},
      {{"verify", "--help"}, 0, "Usage: korvana-sign verify"},
      {{"release", "--help"}, 0, "Usage: korvana-sign release"},
      {{"sign", "a", "b"}, 2, "--key is needed"},
      {{"sign", "--key"}, 2, "--key needs a value"},
      {{"keygen"}, 2, "wrong number of operands"},
      {{"keygen", "--overwrite", "k"}, 2, "unknown option --overwrite"},
  };
  for (const Case& c : cases) {
    ToolRun run = Tool(c.arguments);
    EXPECT_EQ(run.status, c.status) << c.shown;
    // Both streams are joined, so the test fixes the text but not which stream carries it.
    EXPECT_NE((run.out + run.err).find(c.shown), std::string::npos) << c.shown;
  }
}

TEST_F(SignToolTest, SignWithAMissingOrBrokenKeySaysSo) {
  WriteFile(Path("broken.key"), "not hex\n");
  // A key file that does not exist and one with unusable content must give different messages, and
  // neither run may leave an output file.
  ToolRun missing = Tool({"sign", "--key", Path("none.key"), Path("program"), Path("signed")});
  ToolRun broken = Tool({"sign", "--key", Path("broken.key"), Path("program"), Path("signed")});
  EXPECT_EQ(missing.status, 1);
  EXPECT_NE(missing.err.find("cannot read the secret key"), std::string::npos);
  EXPECT_EQ(broken.status, 1);
  EXPECT_NE(broken.err.find("does not hold a secret key"), std::string::npos);
  EXPECT_FALSE(fs::exists(Path("signed")));
}

}  // namespace
}  // namespace korvana::tools
