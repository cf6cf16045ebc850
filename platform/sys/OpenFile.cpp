/*
 * Owns one descriptor and runs the file calls on it. A move leaves -1 in the source, so only one
 * object closes the descriptor. Failed system calls come back as false or nullopt.
 */
#include "platform/sys/OpenFile.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

namespace sys {

OpenFile::~OpenFile() { Close(); }

OpenFile::OpenFile(OpenFile&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

OpenFile& OpenFile::operator=(OpenFile&& other) noexcept {
  if (this != &other) {
    Close();
    fd_ = std::exchange(other.fd_, -1);
  }
  return *this;
}

bool OpenFile::Write(std::string_view bytes) {
  while (!bytes.empty()) {
    // A write may take only part of the bytes; the loop goes on with the rest.
    ssize_t written = write(fd_, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

std::optional<std::string> OpenFile::ReadAll() const {
  struct stat status {};
  if (fstat(fd_, &status) != 0) return std::nullopt;
  std::string content(static_cast<std::size_t>(status.st_size), '\0');
  std::size_t done = 0;
  while (true) {
    // The size from fstat is only a first guess; end of file is known when pread returns 0, which
    // needs free room. A 10-byte file fills the buffer, grows it to 4106, reads 0 and is cut back
    // to 10.
    if (done == content.size()) content.resize(content.size() + 4096);
    ssize_t got =
        pread(fd_, content.data() + done, content.size() - done, static_cast<off_t>(done));
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return std::nullopt;
    if (got == 0) break;
    done += static_cast<std::size_t>(got);
  }
  content.resize(done);
  return content;
}

bool OpenFile::Truncate(std::uint64_t size) {
  return ftruncate(fd_, static_cast<off_t>(size)) == 0;
}

bool OpenFile::SetPermissions(std::filesystem::perms mode) {
  return fchmod(fd_, static_cast<mode_t>(mode)) == 0;
}

bool OpenFile::Sync() { return fsync(fd_) == 0; }

bool OpenFile::Close() {
  if (fd_ < 0) return true;
  // The descriptor is forgotten even when close fails, so a later Close or the destructor cannot
  // close a number that has been reused.
  return close(std::exchange(fd_, -1)) == 0;
}

}  // namespace sys
