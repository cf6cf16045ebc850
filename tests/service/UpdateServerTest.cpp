// The update server: the published version and the signed main program.

#include <gtest/gtest.h>

#include <fstream>

#include "net/AnswerReaders.h"
#include "net/Http.h"
#include "net/TextHelpers.h"
#include "tests/service/ServiceFixture.h"

namespace korvana::service::test {
namespace {

// A test with a release sets releaseFolder and only then calls StartService; one that leaves it
// unset sees the service without a release. Files inside the folder may still be rewritten while
// the service runs.
class UpdateServerTest : public ServiceFixture {
 protected:
  // Missing parent folders are made first, because a stream opens no file in a folder that does
  // not exist ("files/main.exe" needs "files"). The unnamed stream closes at the end of its
  // statement, so the bytes are written out before the next request.
  void WriteReleaseFile(const std::filesystem::path& relative, const std::string& bytes) {
    const std::filesystem::path path = releaseFolder / relative;
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
  }
  int Download(std::string& program) {
    return HttpGet(api::DownloadMainProgramUrl(update), program);
  }
};

TEST_P(UpdateServerTest, WithoutAReleaseTheBuiltInVersionIsPublished) {
  StartService();
  std::string answer;
  ASSERT_EQ(Call(api::GetVersionInfo(update), answer), 200);
  // The version of the client this service was built with.
  EXPECT_EQ(answer, "<version>" KORVANA_CLIENT_VERSION_TEXT "</version>");
  EXPECT_EQ(ReadRootText(answer), Utf8ToWide(KORVANA_CLIENT_VERSION_TEXT));
  std::string program;
  EXPECT_EQ(Download(program), 404);
}

TEST_P(UpdateServerTest, TheReleaseFolderIsServedByteForByte) {
  releaseFolder = folder / "release";
  std::string program;
  // Seven is odd, so the low byte of i * 7 runs through all 256 values before it repeats (i = 37
  // gives 259, stored as 3). Zeros, line ends and high bytes are therefore all in the program, and
  // any text handling on the way would show.
  for (int i = 0; i < 300000; ++i) program.push_back(static_cast<char>(i * 7));
  WriteReleaseFile("version.xml", "<version>1.0.0.6</version>");
  WriteReleaseFile("files/main.exe", program);
  StartService();
  EXPECT_EQ(ReadRootText(Answer(api::GetVersionInfo(update))), u"1.0.0.6");
  std::string downloaded;
  ASSERT_EQ(Download(downloaded), 200);
  EXPECT_EQ(downloaded, program);
  // A new release is picked up without a restart.
  WriteReleaseFile("version.xml", "<version>1.0.0.7</version>");
  EXPECT_EQ(ReadRootText(Answer(api::GetVersionInfo(update))), u"1.0.0.7");
}

TEST_P(UpdateServerTest, AReleaseWithoutAProgramAnswers404ForIt) {
  releaseFolder = folder / "empty-release";
  // The folder exists but holds neither version.xml nor a program, which is a different case from
  // having no release folder at all.
  std::filesystem::create_directories(releaseFolder);
  StartService();
  EXPECT_EQ(ReadRootText(Answer(api::GetVersionInfo(update))),
            Utf8ToWide(KORVANA_CLIENT_VERSION_TEXT));
  std::string program;
  EXPECT_EQ(Download(program), 404);
}

TEST_P(UpdateServerTest, OtherPathsAndMethodsAreRefused) {
  releaseFolder = folder / "release";
  WriteReleaseFile("files/main.exe", "program");
  // A real file beside "files" makes the 404 below a refusal and not just the answer for a missing
  // file.
  WriteReleaseFile("secret.txt", "not for download");
  StartService();
  std::string answer;
  for (const char* path : {"/", "/secret.txt", "/files/", "/files/../secret.txt",
                           "/files/main.exe/", "/tasks?price="}) {
    EXPECT_EQ(HttpGet(update + path, answer), 404) << path;
  }
  // GET answers this path, so the 405 is about the method; the unknown paths above get 404.
  EXPECT_EQ(HttpPost(update + "/version.xml", ""), 405);
}

KORVANA_ON_EVERY_ENGINE(UpdateServerTest);

}  // namespace
}  // namespace korvana::service::test
