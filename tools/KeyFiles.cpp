#include "tools/KeyFiles.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string_view>

namespace korvana::tools {
namespace {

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

bool WriteAll(int fd, std::string_view text) {
  while (!text.empty()) {
    ssize_t written = write(fd, text.data(), text.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    text.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

// Created with its final mode, so the secret is never readable by others, not even for a moment;
// written beside the target and renamed over it, so a failed write leaves the old key whole.
bool WriteFileWithMode(const std::filesystem::path& path, std::string_view text, mode_t mode,
                       std::string& problem) {
  std::filesystem::path temporary = path;
  temporary += ".new";
  ::unlink(temporary.c_str());
  int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
  if (fd < 0) {
    problem = "cannot create " + temporary.string() + ": " + std::strerror(errno);
    return false;
  }
  bool written = WriteAll(fd, text) && ::fsync(fd) == 0;
  written = ::close(fd) == 0 && written;
  if (!written || ::rename(temporary.c_str(), path.c_str()) != 0) {
    problem = "cannot write " + path.string() + ": " + std::strerror(errno);
    ::unlink(temporary.c_str());
    return false;
  }
  return true;
}

}  // namespace

std::filesystem::path PublicKeyPathOf(const std::filesystem::path& secretKeyPath) {
  std::filesystem::path path = secretKeyPath;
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
  std::optional<sys::SignKeyPair> pair = sys::MakeSignKeyPair();
  if (!pair) {
    problem = "no random source for a key pair";
    return std::nullopt;
  }
  if (!WriteFileWithMode(secretKeyPath, sys::SignKeyHex(pair->secretKey) + "\n", 0600, problem) ||
      !WriteFileWithMode(PublicKeyPathOf(secretKeyPath), sys::SignKeyHex(pair->publicKey) + "\n",
                         0644, problem)) {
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
  if (auto key = sys::ParseSignPublicKey(fileOrHex); key && fileOrHex.size() != key->size()) {
    return key;
  }
  std::optional<std::string> text = ReadText(fileOrHex);
  if (!text) {
    problem = "cannot read the public key " + fileOrHex;
    return std::nullopt;
  }
  std::optional<sys::SignPublicKey> key;
  if (text->size() == 64) key = sys::ParseSignPublicKey(*text);
  if (!key) problem = fileOrHex + " does not hold a public key (64 hex digits)";
  return key;
}

}  // namespace korvana::tools
