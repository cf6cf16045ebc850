#include "platform/sys/DataFolder.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <system_error>

namespace sys {
namespace {

constexpr const char* kAppFolder = "korvana";

std::filesystem::path HomeFolder() {
  const char* home = std::getenv("HOME");
  if (home != nullptr && home[0] == '/') return home;
  // No usable HOME (a stripped environment): ask the password database.
  if (const passwd* entry = getpwuid(getuid()); entry != nullptr && entry->pw_dir != nullptr) {
    return entry->pw_dir;
  }
  return "/";
}

// The XDG rule: a variable counts only when it holds an absolute path.
std::filesystem::path XdgBase(const char* variable, const char* fallbackUnderHome) {
  const char* value = std::getenv(variable);
  if (value != nullptr && value[0] == '/') return value;
  return HomeFolder() / fallbackUnderHome;
}

}  // namespace

std::filesystem::path DataFolder() {
  std::filesystem::path folder = XdgBase("XDG_DATA_HOME", ".local/share") / kAppFolder;
  std::error_code ignored;
  std::filesystem::create_directories(folder, ignored);
  return folder;
}

std::filesystem::path ConfigFolder() { return XdgBase("XDG_CONFIG_HOME", ".config") / kAppFolder; }

}  // namespace sys
