#include "platform/sys/SharedModule.h"

#include <dlfcn.h>

#include <string>

namespace sys {

// Symbols are bound when first called (the libraries' own may be many), and kept to the module
// and what it loads, out of the program's own lookups.
std::optional<SharedModule> SharedModule::Load(const std::filesystem::path& path,
                                               std::string& error) {
  if (!path.is_absolute()) {
    error = "not an absolute path";
    return std::nullopt;
  }
  void* handle = dlopen(path.c_str(), RTLD_LAZY | RTLD_LOCAL);
  if (handle == nullptr) {
    // The loader's message names the file first; the caller names it already.
    const char* why = dlerror();
    error = why != nullptr ? why : "cannot be loaded";
    const std::string named = path.string() + ": ";
    if (error.starts_with(named)) error.erase(0, named.size());
    return std::nullopt;
  }
  return SharedModule(handle);
}

void* SharedModule::Symbol(const char* name) const { return dlsym(handle_, name); }

}  // namespace sys
