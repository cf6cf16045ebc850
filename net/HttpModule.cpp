#include "net/HttpModule.h"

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
  std::vector<std::filesystem::path> candidates;
  const std::filesystem::path programFolder = sys::OwnProgramFolder();
  if (!programFolder.empty()) {
    candidates.push_back(
        (programFolder / KORVANA_HTTP_MODULE_FROM_PROGRAM / KORVANA_HTTP_MODULE_NAME)
            .lexically_normal());
  }
  const std::filesystem::path built = KORVANA_HTTP_MODULE_BUILT;
  if (candidates.empty() || candidates.front() != built) candidates.push_back(built);
  return candidates;
}

}  // namespace korvana
