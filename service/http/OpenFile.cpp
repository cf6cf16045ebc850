#include "service/http/OpenFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>

namespace korvana::service {

std::shared_ptr<OpenFile> OpenFile::Open(const std::filesystem::path& path) {
  const int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (descriptor < 0) return nullptr;
  struct stat status {};
  if (::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode)) {
    ::close(descriptor);
    return nullptr;
  }
  // The size is taken once: a release replaced during a download (by rename, as releases are)
  // leaves this descriptor on the old file, so the length sent stays true.
  return std::shared_ptr<OpenFile>(
      new OpenFile(descriptor, static_cast<std::uint64_t>(status.st_size)));
}

OpenFile::~OpenFile() { ::close(descriptor_); }

std::size_t OpenFile::Read(std::uint64_t offset, char* into, std::size_t bytes) const {
  while (true) {
    const ssize_t n = ::pread(descriptor_, into, bytes, static_cast<off_t>(offset));
    if (n >= 0) return static_cast<std::size_t>(n);
    if (errno != EINTR) throw std::runtime_error("cannot read a file being sent");
  }
}

}  // namespace korvana::service
