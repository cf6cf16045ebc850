#pragma once

// A folder held by its open descriptor, and the file operations inside it that must not be led
// elsewhere: no name is followed through a link, no open waits on a FIFO or a device, and a lock
// taken on the folder itself keeps out every other process that asks for it.

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/sys/OpenFile.h"

namespace sys {

class OpenFolder {
 public:
  // The folder at `path` (a link to a folder is followed here, once); nullopt when it cannot be
  // opened as a folder.
  static std::optional<OpenFolder> Open(const std::filesystem::path& path);

  OpenFolder(OpenFolder&& other) noexcept;
  OpenFolder& operator=(OpenFolder&& other) noexcept;
  OpenFolder(const OpenFolder&) = delete;
  OpenFolder& operator=(const OpenFolder&) = delete;
  ~OpenFolder();

  // Takes the folder's exclusive lock without waiting: false when another holder has it (another
  // process, or another OpenFolder of this one). The lock is released when this object is
  // destroyed or the process ends, however it ends.
  bool TryLock();

  // Creates the file `name`, readable and writable by its owner only. Whatever already has that
  // name (a file, a link even to nowhere, a FIFO, a folder) is left alone: then nullopt with
  // `taken` set. Other failures (no permission, a read-only disk) leave `taken` false.
  std::optional<OpenFile> CreateNew(const std::string& name, bool& taken) const;

  // The regular file `name` opened for reading; nullopt when it is missing, a link or anything
  // but a regular file (a FIFO is never waited on).
  std::optional<OpenFile> OpenRegularFile(const std::string& name) const;

  // Removes the regular files whose names `matches` accepts and that have no other name (a hard
  // link's other name would keep its content anyway, and it may not be ours). Links, FIFOs and
  // folders stay.
  void RemoveRegularFiles(const std::function<bool(std::string_view)>& matches) const;

  // Removes the entry `name` (never a folder); false when nothing was removed.
  bool Remove(const std::string& name) const;

  // Renames `name` over `target` when `name` still is `file`; false, with nothing renamed, when it
  // is not (removed or replaced meanwhile) or the rename failed.
  bool RenameOver(const OpenFile& file, const std::string& name, const std::string& target) const;

 private:
  explicit OpenFolder(int descriptor) : fd_(descriptor) {}

  int fd_ = -1;
};

}  // namespace sys
