/*
 * Decides whether a version document and a main program fit together as a release. The text
 * AnnouncedVersion returns is what ProgramCarries and IsNewer expect; they parse it again and
 * compare versions, not characters. A refusal is an empty or false result with the reason in
 * problem, which is left untouched on success. ProgramDigest reports a libsodium that cannot start
 * by throwing instead.
 */
#include "service/api/ReleaseCheck.h"

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <sodium.h>

#include <memory>
#include <stdexcept>

#include "platform/sys/FileVersion.h"
#include "platform/sys/SignatureCheck.h"

namespace korvana::service {
namespace {

struct FreeDocument {
  void operator()(xmlDoc* document) const { xmlFreeDoc(document); }
};
struct FreeText {
  void operator()(xmlChar* text) const { xmlFree(text); }
};

// Strict: no recovery, no network, no entities substituted.
constexpr int kParseOptions = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING;

}  // namespace

std::optional<std::string> ReleaseCheck::AnnouncedVersion(std::string_view document,
                                                          std::string& problem) {
  // Checked before parsing, which bounds the parser's work and keeps the size well within the int
  // that xmlReadMemory takes.
  if (document.size() > kMaxDocumentBytes) {
    problem = "version.xml is " + std::to_string(document.size()) + " bytes, more than " +
              std::to_string(kMaxDocumentBytes) + " for four numbers";
    return std::nullopt;
  }
  // Read as UTF-8 whatever it declares, as the client reads it.
  std::unique_ptr<xmlDoc, FreeDocument> parsed(xmlReadMemory(
      document.data(), static_cast<int>(document.size()), nullptr, "utf-8", kParseOptions));
  if (!parsed) {
    problem = "version.xml is not well-formed XML";
    return std::nullopt;
  }
  if (parsed->intSubset != nullptr) {
    problem = "version.xml has a document type declaration; it needs none";
    return std::nullopt;
  }
  xmlNode* root = xmlDocGetRootElement(parsed.get());
  std::unique_ptr<xmlChar, FreeText> content(root ? xmlNodeGetContent(root) : nullptr);
  // Copied into a string, since libxml's buffer is freed on return; a missing root or content
  // becomes empty text.
  const std::string text = content ? reinterpret_cast<const char*>(content.get()) : "";
  if (!sys::ParseFileVersion(text)) {
    problem = "version.xml announces '" + text.substr(0, 64) +
              "', not a version written like 1.0.0.6 (a client compares the text whole: "
              "blanks and leading zeros count)";
    return std::nullopt;
  }
  return text;
}

bool ReleaseCheck::ProgramCarries(std::string_view program, std::string_view version,
                                  std::string& problem) {
  if (program.size() > kMaxProgramBytes) {
    problem = "files/main.exe is " + std::to_string(program.size()) +
              " bytes, more than the update server serves (" +
              std::to_string(kMaxProgramBytes >> 20) + " MiB)";
    return false;
  }
  // The size test comes first and also protects the subtraction below: a shorter program would
  // make it wrap around, and one of exactly the trailer's size would leave no payload.
  if (program.size() <= sys::kSignatureTrailerBytes || !program.ends_with(sys::kSignatureMagic)) {
    problem = "files/main.exe is not signed: it does not end in a signature (korvana-sign)";
    return false;
  }
  // The marker is sought only in the bytes before the trailer, so nothing in the trailer can pass
  // for the program's version.
  const std::string_view payload = program.substr(0, program.size() - sys::kSignatureTrailerBytes);
  const std::optional<sys::FileVersion> carried = sys::FindVersionMarker(payload);
  // Testing carried first matters: two empty optionals compare equal, so a program without a
  // marker would otherwise match a version that does not parse.
  if (carried && carried == sys::ParseFileVersion(version)) return true;
  problem = "files/main.exe " +
            (carried ? "is file version " + sys::FormatFileVersion(*carried)
                     : std::string("carries no file version")) +
            ", but version.xml announces " + std::string(version) +
            ": clients would update to a program that is not the version announced";
  return false;
}

bool ReleaseCheck::IsNewer(std::string_view version, std::string_view than) {
  // An empty optional orders below every value, so text that does not parse is never newer, and
  // any valid version is newer than it.
  return sys::ParseFileVersion(version) > sys::ParseFileVersion(than);
}

std::string ReleaseCheck::ProgramDigest(std::string_view program) {
  if (sodium_init() < 0) throw std::runtime_error("libsodium cannot be initialised");
  unsigned char digest[crypto_generichash_BYTES];
  crypto_generichash(digest, sizeof digest, reinterpret_cast<const unsigned char*>(program.data()),
                     program.size(), nullptr, 0);
  // Raw bytes, not hex: the length is passed because a digest may contain zero bytes.
  return std::string(reinterpret_cast<const char*>(digest), sizeof digest);
}

}  // namespace korvana::service
