#include "platform/sys/AtomicFile.h"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "platform/sys/OpenFile.h"

namespace sys {

bool WriteFileAtomically(const std::filesystem::path& path, std::string_view bytes,
                         std::filesystem::perms mode) {
  std::string pattern = path.string() + ".XXXXXX";
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  // mkstemp creates the file with mode 0600: never readable by others, not even for a moment.
  OpenFile file(mkostemp(name.data(), O_CLOEXEC));
  if (!file.IsOpen()) return false;
  bool written = file.SetPermissions(mode) && file.Write(bytes) && file.Sync();
  written = file.Close() && written;
  if (!written || rename(name.data(), path.c_str()) != 0) {
    unlink(name.data());
    return false;
  }
  return true;
}

}  // namespace sys
