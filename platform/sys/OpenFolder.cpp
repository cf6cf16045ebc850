/*
 * Works on the entries of one folder through its descriptor, so names are looked up in that folder
 * even if its path is renamed. Open yields the object, which owns the descriptor and, after
 * TryLock, the lock tied to it. Files that are created or opened are handed out as OpenFile
 * objects, which RenameOver later compares with what a name currently refers to.
 */
#include "platform/sys/OpenFolder.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>
#include <vector>

namespace sys {
namespace {

// Inode numbers are unique only within one device, so both must match.
bool SameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

std::vector<std::string> EntryNames(int folder) {
  std::vector<std::string> names;
  // Opening "." anew gives the listing its own read position and a descriptor that closedir may
  // close, while the folder's own stays open.
  int listing = openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (listing < 0) return names;
  DIR* directory = fdopendir(listing);
  if (directory == nullptr) {
    // A failed fdopendir has not taken over the descriptor, so it is closed here.
    close(listing);
    return names;
  }
  while (const dirent* entry = readdir(directory)) {
    std::string_view name = entry->d_name;
    if (name != "." && name != "..") names.emplace_back(name);
  }
  closedir(directory);
  return names;
}

}  // namespace

std::optional<OpenFolder> OpenFolder::Open(const std::filesystem::path& path) {
  int fd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  return OpenFolder(fd);
}

OpenFolder::OpenFolder(OpenFolder&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

OpenFolder& OpenFolder::operator=(OpenFolder&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) close(fd_);
    fd_ = std::exchange(other.fd_, -1);
  }
  return *this;
}

OpenFolder::~OpenFolder() {
  if (fd_ >= 0) close(fd_);
}

bool OpenFolder::TryLock() {
  while (flock(fd_, LOCK_EX | LOCK_NB) != 0) {
    if (errno != EINTR) return false;
  }
  return true;
}

std::optional<OpenFile> OpenFolder::CreateNew(const std::string& name, bool& taken) const {
  // O_EXCL makes the check for an existing name and the creation one step, so two callers cannot
  // both create the same file.
  int fd = openat(fd_, name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  taken = fd < 0 && errno == EEXIST;
  if (fd < 0) return std::nullopt;
  return OpenFile(fd);
}

std::optional<OpenFile> OpenFolder::OpenRegularFile(const std::string& name) const {
  // O_NONBLOCK lets the open of a FIFO return at once; the type check below then turns it away,
  // and `file` closes the descriptor on that return.
  int fd = openat(fd_, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  OpenFile file(fd);
  struct stat status {};
  if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) return std::nullopt;
  return file;
}

void OpenFolder::RemoveRegularFiles(const std::function<bool(std::string_view)>& matches) const {
  // The names are collected before the first removal, so deleting does not disturb a listing in
  // progress.
  for (const std::string& name : EntryNames(fd_)) {
    struct stat status {};
    if (!matches(name) || fstatat(fd_, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) continue;
    if (S_ISREG(status.st_mode) && status.st_nlink == 1) unlinkat(fd_, name.c_str(), 0);
  }
}

bool OpenFolder::Remove(const std::string& name) const {
  // Without AT_REMOVEDIR, unlinkat refuses folders.
  return unlinkat(fd_, name.c_str(), 0) == 0;
}

bool OpenFolder::RenameOver(const OpenFile& file, const std::string& name,
                            const std::string& target) const {
  struct stat named {
  }, opened{};
  // The name is looked up without following links, so a link to the same file has its own inode
  // and does not match.
  if (fstatat(fd_, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0 ||
      fstat(file.Descriptor(), &opened) != 0 || !SameFile(named, opened)) {
    return false;
  }
  return renameat(fd_, name.c_str(), fd_, target.c_str()) == 0;
}

}  // namespace sys
