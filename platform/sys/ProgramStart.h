#pragma once

// Starting the other program of the system.

#include <filesystem>

namespace sys {

// Starts the program at an absolute path, without arguments, with this program's environment and
// current folder. No shell and no search path take part, so only that exact file can run.
// Returns true once the new program's image has been loaded; false for a relative path, a missing
// or non-executable file, or any other failure to start it. The started program is not waited
// for: it outlives this one.
bool StartProgram(const std::filesystem::path& absolutePath);

}  // namespace sys
