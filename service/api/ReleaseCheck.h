#pragma once

// What the update server may publish as a release: a version document that every client reads
// as exactly one file version, and a signed main program that carries that same version. A
// release that fails here would send every client into an update that its Updater refuses (the
// signed version is not the announced one) or into one update after another (the announced
// version is one no program carries). The signature itself is the Updater's to check, with
// the key it trusts; nothing here runs the program.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace korvana::service {

class ReleaseCheck {
 public:
  // Every node keeps the current program in memory and sends it from there, within the bytes
  // its connections may hold (64 MiB by default): a program takes half of them at most.
  static constexpr std::size_t kMaxProgramBytes = std::size_t{32} << 20;
  // A version document names four numbers; anything near this size is not one.
  static constexpr std::size_t kMaxDocumentBytes = std::size_t{4} << 10;

  // The version the document announces, read as the client's version check reads it (the text
  // of the root element and of everything in it); nothing, with `problem` saying why, unless
  // it is well-formed XML without a document type and that text is a file version written the
  // one way (1.0.0.6).
  static std::optional<std::string> AnnouncedVersion(std::string_view document,
                                                     std::string& problem);
  // Whether the program ends in a signature trailer and the bytes it signs carry `version` (as
  // AnnouncedVersion gives it); false with `problem` saying why.
  static bool ProgramCarries(std::string_view program, std::string_view version,
                             std::string& problem);
  // Whether `version` comes after `than`, number by number as the Updater compares them (both
  // as AnnouncedVersion gives them).
  static bool IsNewer(std::string_view version, std::string_view than);
  // What tells one program from another: a BLAKE2b hash of its bytes.
  static std::string ProgramDigest(std::string_view program);
};

}  // namespace korvana::service
