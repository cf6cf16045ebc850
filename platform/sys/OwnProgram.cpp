#include "platform/sys/OwnProgram.h"

#include <string>
#include <string_view>
#include <system_error>

namespace sys {

std::filesystem::path OwnProgramPath() {
  std::error_code error;
  std::filesystem::path path = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return {};
  // After the file was replaced on disk (an update), the kernel reports the old inode's name with
  // this suffix; the program's place is still the name without it.
  constexpr std::string_view kDeleted = " (deleted)";
  std::string text = path.native();
  if (text.ends_with(kDeleted)) text.resize(text.size() - kDeleted.size());
  return text;
}

std::filesystem::path OwnProgramFolder() { return OwnProgramPath().parent_path(); }

}  // namespace sys
