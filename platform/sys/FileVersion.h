#pragma once

// A program's file version: four 16-bit parts, shown as "a.b.c.d".
//
// The version lives in one place, the top CMakeLists (KORVANA_CLIENT_VERSION,
// KORVANA_UPDATER_VERSION). A program target gets it with
//   korvana_program_version(<target> <version>)
// which compiles a small generated source defining OwnFileVersion() into that executable only.
// Libraries may call OwnFileVersion(); the program that links them decides its value.

#include <cstdint>
#include <string>

namespace sys {

struct FileVersion {
  std::uint16_t major = 0;
  std::uint16_t minor = 0;
  std::uint16_t build = 0;
  std::uint16_t revision = 0;

  friend bool operator==(const FileVersion&, const FileVersion&) = default;
};

// "%d.%d.%d.%d" of the four parts, each as an unsigned 16-bit number.
std::string FormatFileVersion(const FileVersion& version);

// The running program's own version; defined by korvana_program_version() for each executable.
FileVersion OwnFileVersion();

}  // namespace sys
