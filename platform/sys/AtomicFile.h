#pragma once

// Files that are either wholly old or wholly new: written to a temporary file beside the target,
// flushed to disk, then renamed over it. A reader never sees half a file, and a failure leaves
// the old file as it was.

#include <filesystem>
#include <string_view>

namespace sys {

// Writes `bytes` as `path` with the permission bits `mode` (0600 for secrets: no other user may
// read the file at any moment, the temporary one included). False when any step failed; then
// no temporary file is left behind.
bool WriteFileAtomically(const std::filesystem::path& path, std::string_view bytes,
                         std::filesystem::perms mode);

}  // namespace sys
