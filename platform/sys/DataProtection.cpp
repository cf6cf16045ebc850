#include "platform/sys/DataProtection.h"

#include <fcntl.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "platform/sys/DataFolder.h"
#include "platform/sys/OpenFile.h"

namespace sys {
namespace {

using Key = std::array<unsigned char, crypto_secretbox_KEYBYTES>;

constexpr const char* kKeyFileName = "protect.key";

bool SodiumReady() { return sodium_init() >= 0; }

bool ReadExactly(int fd, unsigned char* data, std::size_t size) {
  std::size_t done = 0;
  while (done < size) {
    ssize_t got = read(fd, data + done, size - done);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    done += static_cast<std::size_t>(got);
  }
  // A longer file is not a key we wrote.
  unsigned char extra;
  return read(fd, &extra, 1) == 0;
}

std::optional<Key> ReadKey(const std::filesystem::path& path) {
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return std::nullopt;
  Key key;
  bool ok = ReadExactly(fd, key.data(), key.size());
  close(fd);
  if (!ok) return std::nullopt;
  return key;
}

// Writes a fresh key beside the final name and moves it into place, so that a reader never sees
// a half-written key. A new key is linked (two programs creating it at once agree on the first
// one); a damaged key is replaced, since nothing sealed under it can be opened any more.
bool CreateKey(const std::filesystem::path& path, bool replace) {
  std::error_code ignored;
  std::filesystem::create_directories(path.parent_path(), ignored);
  std::string temporary = path.native() + ".XXXXXX";
  int fd = mkostemp(temporary.data(), O_CLOEXEC);
  if (fd < 0) return false;
  OpenFile file(fd);
  Key key;
  randombytes_buf(key.data(), key.size());
  using std::filesystem::perms;
  bool written = file.SetPermissions(perms::owner_read | perms::owner_write) &&
                 file.Write({reinterpret_cast<const char*>(key.data()), key.size()}) && file.Sync();
  sodium_memzero(key.data(), key.size());
  written = file.Close() && written;
  bool placed = false;
  if (written && replace) {
    placed = rename(temporary.c_str(), path.c_str()) == 0;
  } else if (written) {
    placed = link(temporary.c_str(), path.c_str()) == 0 || errno == EEXIST;
  }
  unlink(temporary.c_str());
  return placed;
}

enum class KeyFile { Missing, Damaged, Unusable };

// Why a key could not be read: only a missing or damaged regular file may be (re)written; a
// link, a folder or a file we may not read is left for the user to look at.
KeyFile InspectKeyFile(const std::filesystem::path& path) {
  struct stat info {};
  if (lstat(path.c_str(), &info) != 0)
    return errno == ENOENT ? KeyFile::Missing : KeyFile::Unusable;
  if (S_ISREG(info.st_mode) && info.st_size != static_cast<off_t>(sizeof(Key))) {
    return KeyFile::Damaged;
  }
  return KeyFile::Unusable;
}

std::optional<Key> UserKey() {
  if (!SodiumReady()) return std::nullopt;
  std::filesystem::path path = ConfigFolder() / kKeyFileName;
  if (std::optional<Key> key = ReadKey(path)) return key;
  KeyFile state = InspectKeyFile(path);
  if (state == KeyFile::Unusable || !CreateKey(path, state == KeyFile::Damaged)) {
    return std::nullopt;
  }
  return ReadKey(path);
}

const unsigned char* Bytes(std::string_view text) {
  return reinterpret_cast<const unsigned char*>(text.data());
}

unsigned char* Bytes(std::string& text) { return reinterpret_cast<unsigned char*>(text.data()); }

}  // namespace

std::optional<std::string> ProtectData(std::string_view plain) {
  std::optional<Key> key = UserKey();
  if (!key) return std::nullopt;
  std::string sealed(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES + plain.size(), '\0');
  unsigned char* nonce = Bytes(sealed);
  randombytes_buf(nonce, crypto_secretbox_NONCEBYTES);
  crypto_secretbox_easy(nonce + crypto_secretbox_NONCEBYTES, Bytes(plain), plain.size(), nonce,
                        key->data());
  sodium_memzero(key->data(), key->size());
  return sealed;
}

std::optional<std::string> UnprotectData(std::string_view protectedBytes) {
  constexpr std::size_t kOverhead = crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES;
  if (protectedBytes.size() < kOverhead) return std::nullopt;
  std::optional<Key> key = UserKey();
  if (!key) return std::nullopt;
  const unsigned char* nonce = Bytes(protectedBytes);
  const unsigned char* box = nonce + crypto_secretbox_NONCEBYTES;
  std::string plain(protectedBytes.size() - kOverhead, '\0');
  int opened = crypto_secretbox_open_easy(
      Bytes(plain), box, protectedBytes.size() - crypto_secretbox_NONCEBYTES, nonce, key->data());
  sodium_memzero(key->data(), key->size());
  if (opened != 0) return std::nullopt;
  return plain;
}

}  // namespace sys
