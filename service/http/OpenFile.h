#pragma once

// A file opened for sending: opened by the handler, so a missing file is its 404, and read by
// the connection in pieces, so a large download never sits in memory whole.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>

namespace korvana::service {

class OpenFile {
 public:
  // Nothing when the path is not a regular file that can be opened for reading.
  static std::shared_ptr<OpenFile> Open(const std::filesystem::path& path);
  ~OpenFile();
  OpenFile(const OpenFile&) = delete;
  OpenFile& operator=(const OpenFile&) = delete;

  std::uint64_t Size() const { return size_; }
  // Up to `bytes` bytes from `offset` into `into`; 0 at the end; throws std::runtime_error when
  // the file cannot be read.
  std::size_t Read(std::uint64_t offset, char* into, std::size_t bytes) const;

 private:
  OpenFile(int descriptor, std::uint64_t size) : descriptor_(descriptor), size_(size) {}

  int descriptor_;
  std::uint64_t size_;
};

}  // namespace korvana::service
