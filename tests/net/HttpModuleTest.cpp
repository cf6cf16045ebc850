/*
 * Checks how the HTTP module is chosen from a list of candidate paths, and which candidates a
 * program is offered for its folder. A table of cases feeds LoadHttpModule real files, a missing
 * one and a text file, and compares either the loaded entry points or the error text. The
 * remaining tests call HttpModuleCandidates, first for the running test program itself and then
 * for made-up program folders.
 */
#include "net/HttpModule.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "tests/fixtures/TempFolders.h"

namespace korvana {
namespace {

namespace fs = std::filesystem;

struct LoadCase {
  const char* name;
  std::vector<fs::path> candidates;
  bool loads;
  std::vector<std::string> errorMentions;  // in this order
};

// GoogleTest finds this by argument-dependent lookup and prints the case name in failure messages
// instead of the raw bytes of the struct.
void PrintTo(const LoadCase& c, std::ostream* out) { *out << c.name; }

// The static is initialised once, so each call names the same temporary folder. The unnamed stream
// closes at the end of its statement, so text.so is fully written before the path is returned.
fs::path Folder() {
  static const fs::path folder = [] {
    fs::path made = test::MakeTempFolder("korvana-module");
    std::ofstream(made / "text.so") << "not a library\n";
    return made;
  }();
  return folder;
}

std::vector<LoadCase> Cases() {
  const fs::path absent = Folder() / "absent.so";
  const fs::path text = Folder() / "text.so";
  const fs::path built = KORVANA_TEST_HTTP_MODULE;
  const fs::path older = KORVANA_TEST_MODULE_WITHOUT_ENTRY;
  return {
      {"the_built_module", {built}, true, {}},
      {"after_one_that_is_absent", {absent, built}, true, {}},
      {"absent", {absent}, false, {absent.string() + ":"}},
      {"not_a_library", {text}, false, {text.string() + ":"}},
      {"of_another_version", {older}, false, {older.string() + ":", kHttpModuleEntry}},
      {"by_a_relative_name", {"libkorvana-http.so"}, false, {"not an absolute path"}},
      {"every_reason_in_turn", {absent, text}, false, {absent.string(), "; " + text.string()}},
      {"nowhere", {}, false, {"nowhere"}},
  };
}

class ModuleLoad : public ::testing::TestWithParam<LoadCase> {};

TEST_P(ModuleLoad, LoadsTheFirstGoodCandidateOrSaysWhyNot) {
  const LoadCase& c = GetParam();
  HttpModuleLoad load = LoadHttpModule(c.candidates);
  if (c.loads) {
    ASSERT_NE(load.module, nullptr) << load.error;
    EXPECT_NE(load.module->get, nullptr);
    EXPECT_NE(load.module->post, nullptr);
    EXPECT_EQ(load.error, "");
    return;
  }
  EXPECT_EQ(load.module, nullptr);
  std::size_t from = 0;
  for (const std::string& part : c.errorMentions) {
    const std::size_t at = load.error.find(part, from);
    ASSERT_NE(at, std::string::npos) << "\"" << part << "\" in \"" << load.error << "\"";
    // Searching on from the end of the last match is what enforces the order: with absent.so and
    // text.so as candidates, the reason for text.so must come after the one for absent.so.
    from = at + part.size();
  }
}

INSTANTIATE_TEST_SUITE_P(Candidates, ModuleLoad, ::testing::ValuesIn(Cases()),
                         [](const ::testing::TestParamInfo<LoadCase>& info) {
                           // GoogleTest builds the test's name from this, so case names must be
                           // unique and hold only letters, digits and underscores.
                           return std::string(info.param.name);
                         });

// A program of the build tree, wherever it lies in it, finds the module this build made.
TEST(ModuleCandidates, LeadAProgramOfTheBuildTreeToItsModule) {
  HttpModuleLoad load = LoadHttpModule(HttpModuleCandidates());
  EXPECT_NE(load.module, nullptr) << load.error;
}

// The build path is for the build tree's programs alone: an installed program looks only
// beside its own folder, so a module left at the path the package was built in is never run.
TEST(ModuleCandidates, TheBuildPathOnlyForProgramsOfTheBuildTree) {
  const std::vector<fs::path> all = HttpModuleCandidates();
  ASSERT_FALSE(all.empty());
  // Relies on the build path being the last candidate of a program that itself runs from the build
  // tree.
  const fs::path built = all.back();
  const fs::path buildTree = fs::path(KORVANA_TEST_BUILD_TREE);
  struct Case {
    fs::path programFolder;
    bool getsTheBuildPath;
  };
  for (const Case& c : {Case{buildTree / "tests" / "net", true}, Case{buildTree / "app", true},
                        Case{"/usr/bin", false}, Case{"/opt/korvana/bin", false},
                        Case{buildTree.parent_path() / "elsewhere", false}}) {
    const std::vector<fs::path> candidates = HttpModuleCandidates(c.programFolder);
    ASSERT_FALSE(candidates.empty()) << c.programFolder;
    // Searching backwards from position 0 can match only at the start, which makes this a prefix
    // test. For /usr/bin the prefix is "/usr/", and its final slash keeps a sibling such as
    // /usrlocal from matching.
    EXPECT_EQ(candidates.front().string().rfind(c.programFolder.parent_path().string() + "/", 0),
              0u)
        << "beside the program's folder first: " << candidates.front();
    const bool hasBuilt =
        std::find(candidates.begin(), candidates.end(), built) != candidates.end();
    EXPECT_EQ(hasBuilt, c.getsTheBuildPath) << c.programFolder;
  }
}

}  // namespace
}  // namespace korvana
