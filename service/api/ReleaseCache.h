#pragma once

// The release a node serves from the shared store: the current release's sequence is read on
// every request, so a release published through any process shows on the very next answer of
// each, and its bytes are read once per release and then shared by every answer that sends
// them. A download that has begun keeps the bytes it began with, however many releases follow.

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "service/store/Store.h"

namespace korvana::service {

struct ServedRelease {
  std::int64_t sequence = 0;
  std::string version;
  std::shared_ptr<const std::string> versionDocument;
  std::shared_ptr<const std::string> program;
};

class ReleaseCache {
 public:
  // The store's current release; null before the first publish. Throws StoreError.
  std::shared_ptr<const ServedRelease> Current(ReleaseStore& store);

 private:
  std::shared_ptr<const ServedRelease> Held(std::int64_t sequence);
  void Keep(const std::shared_ptr<const ServedRelease>& release);

  std::mutex lock_;  // guards held_
  std::shared_ptr<const ServedRelease> held_;
  // Workers that find the same new release wait for the first to read it, rather than each
  // reading the program again.
  std::mutex loading_;
};

}  // namespace korvana::service
