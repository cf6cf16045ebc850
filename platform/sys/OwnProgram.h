#pragma once

// Where the running program's executable lives.

#include <filesystem>

namespace sys {

// Absolute path of the running executable (symbolic links resolved); empty if it cannot be read.
std::filesystem::path OwnProgramPath();

// The folder holding the running executable; empty if the path cannot be read.
std::filesystem::path OwnProgramFolder();

}  // namespace sys
