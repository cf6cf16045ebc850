#pragma once

// A file held by its open descriptor. What is written, read, cut, given a mode or flushed is that
// file, whatever happens to its name in the meantime: a name can be swapped for another file or a
// link, an open file cannot.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace sys {

class OpenFile {
 public:
  OpenFile() = default;
  explicit OpenFile(int descriptor) : fd_(descriptor) {}
  ~OpenFile();
  OpenFile(OpenFile&& other) noexcept;
  OpenFile& operator=(OpenFile&& other) noexcept;
  OpenFile(const OpenFile&) = delete;
  OpenFile& operator=(const OpenFile&) = delete;

  bool IsOpen() const { return fd_ >= 0; }
  int Descriptor() const { return fd_; }

  // Appends all of `bytes`; false when any of them could not be written.
  bool Write(std::string_view bytes);
  // The whole content from its first byte; nullopt when it cannot be read.
  std::optional<std::string> ReadAll() const;
  bool Truncate(std::uint64_t size);
  bool SetPermissions(std::filesystem::perms mode);
  // The content and the size are on the disk when this returns true.
  bool Sync();
  // Closes now, reporting what the system reports (a delayed write error shows here).
  bool Close();

 private:
  int fd_ = -1;
};

}  // namespace sys
