#pragma once

// A shared library loaded while the program runs, by absolute path (no search path).

#include <filesystem>
#include <optional>
#include <string>

namespace sys {

// Stays loaded for the rest of the process: code it gave out may run on any thread until the
// program ends, so it is never unloaded.
class SharedModule {
 public:
  // The library at `path` with the libraries it needs; nothing, and the loader's reason in
  // `error`, when it cannot be loaded. Any thread.
  static std::optional<SharedModule> Load(const std::filesystem::path& path, std::string& error);

  // The address of an exported symbol, or null.
  void* Symbol(const char* name) const;

 private:
  explicit SharedModule(void* handle) : handle_(handle) {}
  void* handle_;
};

}  // namespace sys
