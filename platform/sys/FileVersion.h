#pragma once

// A program's file version: four 16-bit parts, shown as "a.b.c.d".
//
// The version lives in one place, the top CMakeLists (KORVANA_CLIENT_VERSION,
// KORVANA_UPDATER_VERSION). A program target gets it with
//   korvana_program_version(<target> <version>)
// which compiles a small generated source defining OwnFileVersion() into that executable only.
// Libraries may call OwnFileVersion(); the program that links them decides its value.
//
// The same source puts the version marker into the executable's bytes:
//   KORVANA_FILE_VERSION=a.b.c.d;
// The Updater reads it from the installed program and from a signed release, where the signature
// covers it with the rest of the program, so no one can pass an old release off as a new one.

#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace sys {

struct FileVersion {
  std::uint16_t major = 0;
  std::uint16_t minor = 0;
  std::uint16_t build = 0;
  std::uint16_t revision = 0;

  // Part by part, as numbers: 1.0.0.10 is newer than 1.0.0.9.
  friend auto operator<=>(const FileVersion&, const FileVersion&) = default;
};

inline constexpr std::string_view kVersionMarkerPrefix = "KORVANA_FILE_VERSION=";
inline constexpr char kVersionMarkerEnd = ';';

// "%d.%d.%d.%d" of the four parts, each as an unsigned 16-bit number.
std::string FormatFileVersion(const FileVersion& version);

// The version written the one way FormatFileVersion writes it: four decimal numbers up to 65535,
// joined by dots, without signs, blanks or leading zeros ("1.0.0.010" would read differently to
// different readers). nullopt for anything else.
constexpr std::optional<FileVersion> ParseFileVersion(std::string_view text) {
  std::uint16_t parts[4] = {};
  for (std::uint16_t& part : parts) {
    std::size_t digits = 0;
    std::uint32_t value = 0;
    while (digits < text.size() && text[digits] >= '0' && text[digits] <= '9') {
      value = value * 10 + static_cast<std::uint32_t>(text[digits] - '0');
      if (value > 65535) return std::nullopt;
      ++digits;
    }
    if (digits == 0 || (digits > 1 && text[0] == '0')) return std::nullopt;
    part = static_cast<std::uint16_t>(value);
    text.remove_prefix(digits);
    if (&part != &parts[3]) {
      if (text.empty() || text[0] != '.') return std::nullopt;
      text.remove_prefix(1);
    }
  }
  if (!text.empty()) return std::nullopt;
  return FileVersion{parts[0], parts[1], parts[2], parts[3]};
}

// The version the markers in `bytes` name: nullopt when there is none, or when two name different
// versions. A prefix that is not followed by a version and the end character is no marker.
constexpr std::optional<FileVersion> FindVersionMarker(std::string_view bytes) {
  constexpr std::size_t kLongestVersion = 23;  // "65535.65535.65535.65535"
  std::optional<FileVersion> found;
  for (std::size_t at = bytes.find(kVersionMarkerPrefix); at != std::string_view::npos;
       at = bytes.find(kVersionMarkerPrefix, at + 1)) {
    std::string_view rest = bytes.substr(at + kVersionMarkerPrefix.size(), kLongestVersion + 1);
    std::size_t end = rest.find(kVersionMarkerEnd);
    if (end == std::string_view::npos) continue;
    std::optional<FileVersion> version = ParseFileVersion(rest.substr(0, end));
    if (!version) continue;
    if (found && *found != *version) return std::nullopt;
    found = version;
  }
  return found;
}

// The marker for `version`, as the build writes it into a program.
std::string VersionMarker(const FileVersion& version);

// The running program's own version; defined by korvana_program_version() for each executable.
FileVersion OwnFileVersion();

}  // namespace sys
