/*
 * Works out where the HTTP module may lie and tries those paths in order until one yields a
 * function table. The list from HttpModuleCandidates is what LoadHttpModule takes; a path that
 * fails only adds its reason to the error, and the next one is tried.
 */
#include "net/HttpModule.h"

#include <algorithm>
#include <optional>

#include "platform/sys/OwnProgram.h"
#include "platform/sys/SharedModule.h"

namespace korvana {

HttpModuleLoad LoadHttpModule(const std::vector<std::filesystem::path>& candidates) {
  HttpModuleLoad load;
  for (const std::filesystem::path& path : candidates) {
    std::string why;
    std::optional<sys::SharedModule> library = sys::SharedModule::Load(path, why);
    if (library) {
      auto entry = reinterpret_cast<HttpModuleEntry>(library->Symbol(kHttpModuleEntry));
      if (entry == nullptr) {
        why = "a module of another version (no " + std::string(kHttpModuleEntry) + ")";
      } else if ((load.module = entry()) != nullptr) {
        // Reasons from earlier paths are dropped, so an error is left only when the module is
        // null.
        load.error.clear();
        return load;
      } else {
        why = "libcurl could not be initialised";
      }
    }
    if (!load.error.empty()) load.error += "; ";
    load.error += path.string() + ": " + why;
  }
  if (candidates.empty()) load.error = "nowhere to look";
  return load;
}

std::vector<std::filesystem::path> HttpModuleCandidates() {
  return HttpModuleCandidates(sys::OwnProgramFolder());
}

std::vector<std::filesystem::path> HttpModuleCandidates(
    const std::filesystem::path& programFolder) {
  std::vector<std::filesystem::path> candidates;
  if (!programFolder.empty()) {
    candidates.push_back(
        (programFolder / KORVANA_HTTP_MODULE_FROM_PROGRAM / KORVANA_HTTP_MODULE_NAME)
            .lexically_normal());
  }
  // The build path serves the build tree's own programs (tests and tools live in folders of
  // their own) and nothing else: an installed program never loads code from wherever its
  // package happened to be built.
  const std::filesystem::path built = KORVANA_HTTP_MODULE_BUILT;
  const std::filesystem::path buildTree = KORVANA_HTTP_MODULE_BUILD_TREE;
  // Compares whole path components, not characters: with a tree of /a/build, the folder
  // /a/build/tests uses up all the tree's components and matches, while /a/build2 stops at build
  // against build2.
  const auto [treeEnd, programEnd] =
      std::mismatch(buildTree.begin(), buildTree.end(), programFolder.begin(), programFolder.end());
  const bool inBuildTree = !programFolder.empty() && treeEnd == buildTree.end();
  // Leaves out a path already listed, which would otherwise be tried and reported twice.
  if (inBuildTree && (candidates.empty() || candidates.front() != built)) {
    candidates.push_back(built);
  }
  return candidates;
}

}  // namespace korvana
