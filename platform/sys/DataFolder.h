#pragma once

// Per-user folders of the XDG base-directory layout.

#include <filesystem>

namespace sys {

// $XDG_DATA_HOME/korvana, or ~/.local/share/korvana when XDG_DATA_HOME is unset, empty or not
// absolute. Created (with its parents) if missing; an existing folder is left as it is. A failure
// to create it is not reported: later use of the folder fails on its own terms.
std::filesystem::path DataFolder();

// $XDG_CONFIG_HOME/korvana, or ~/.config/korvana, by the same rules; not created here.
std::filesystem::path ConfigFolder();

}  // namespace sys
