/*
 * Makes a signing key pair, stores both halves as hex text and reads either half back. Writing
 * goes through one atomic helper, and the public key's path is derived from the secret key's.
 * Reading takes the file's text, less its trailing line end, to a parser that yields a key or
 * nothing. Failures come back as nullopt with the reason in `problem`.
 */
#include "tools/KeyFiles.h"

#include <fstream>
#include <iterator>
#include <string_view>

#include "platform/sys/AtomicFile.h"

namespace korvana::tools {
namespace {

// Strips the end only, so the newline that WriteNewKeyPair adds does not count in the length: 64
// digits and a line end come back as 64 characters.
std::string Trimmed(std::string text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) {
    text.pop_back();
  }
  return text;
}

std::optional<std::string> ReadText(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) return std::nullopt;
  return Trimmed({std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()});
}

// Written whole beside the target and renamed over it, so a failed write leaves the old key
// whole; created with its final mode, so the secret is never readable by others.
bool WriteKeyFile(const std::filesystem::path& path, const std::string& text,
                  std::filesystem::perms mode, std::string& problem) {
  if (sys::WriteFileAtomically(path, text, mode)) return true;
  problem = "cannot write " + path.string();
  return false;
}

}  // namespace

std::filesystem::path PublicKeyPathOf(const std::filesystem::path& secretKeyPath) {
  std::filesystem::path path = secretKeyPath;
  // Appended as text, neither as a new path component nor as a changed extension: release.key
  // gives release.key.pub.
  path += ".pub";
  return path;
}

std::optional<sys::SignPublicKey> WriteNewKeyPair(const std::filesystem::path& secretKeyPath,
                                                  bool overwrite, std::string& problem) {
  std::error_code error;
  if (!overwrite && std::filesystem::exists(secretKeyPath, error)) {
    problem = secretKeyPath.string() + " exists; give --force to replace it";
    return std::nullopt;
  }
  // Made in memory before either file is touched, so without a random source an old pair stays as
  // it was.
  std::optional<sys::SignKeyPair> pair = sys::MakeSignKeyPair();
  if (!pair) {
    problem = "no random source for a key pair";
    return std::nullopt;
  }
  using std::filesystem::perms;
  if (!WriteKeyFile(secretKeyPath, sys::SignKeyHex(pair->secretKey) + "\n",
                    perms::owner_read | perms::owner_write, problem) ||
      !WriteKeyFile(PublicKeyPathOf(secretKeyPath), sys::SignKeyHex(pair->publicKey) + "\n",
                    perms::owner_read | perms::owner_write | perms::group_read | perms::others_read,
                    problem)) {
    return std::nullopt;
  }
  return pair->publicKey;
}

std::optional<sys::SignSecretKey> ReadSecretKey(const std::filesystem::path& path,
                                                std::string& problem) {
  std::optional<std::string> text = ReadText(path);
  if (!text) {
    problem = "cannot read the secret key " + path.string();
    return std::nullopt;
  }
  std::optional<sys::SignSecretKey> key = sys::ParseSignSecretKey(*text);
  if (!key) problem = path.string() + " does not hold a secret key (128 hex digits)";
  return key;
}

std::optional<sys::SignPublicKey> ReadPublicKey(const std::string& fileOrHex,
                                                std::string& problem) {
  // The argument is tried as the key itself first. Text of exactly key->size() characters is taken
  // as a file name even when it parses, so a path of that length still gets opened.
  if (auto key = sys::ParseSignPublicKey(fileOrHex); key && fileOrHex.size() != key->size()) {
    return key;
  }
  std::optional<std::string> text = ReadText(fileOrHex);
  if (!text) {
    problem = "cannot read the public key " + fileOrHex;
    return std::nullopt;
  }
  std::optional<sys::SignPublicKey> key;
  // Only 64 characters reach the parser, so a file of another length is refused here.
  if (text->size() == 64) key = sys::ParseSignPublicKey(*text);
  if (!key) problem = fileOrHex + " does not hold a public key (64 hex digits)";
  return key;
}

}  // namespace korvana::tools
