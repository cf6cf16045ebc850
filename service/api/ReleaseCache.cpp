#include "service/api/ReleaseCache.h"

namespace korvana::service {
namespace {

// Reading the current release again when the one just found was deleted meanwhile: that takes
// two publishes between two statements, and more tries than this are not worth waiting for.
constexpr int kAttempts = 3;

}  // namespace

std::shared_ptr<const ServedRelease> ReleaseCache::Current(ReleaseStore& store) {
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    const std::optional<std::int64_t> sequence = store.CurrentSequence();
    if (!sequence) return nullptr;
    if (auto held = Held(*sequence)) return held;
    std::lock_guard<std::mutex> loading(loading_);
    if (auto held = Held(*sequence)) return held;
    std::optional<StoredRelease> found = store.Find(*sequence);
    if (!found) continue;
    auto release = std::make_shared<ServedRelease>();
    release->sequence = found->sequence;
    release->version = std::move(found->version);
    release->versionDocument =
        std::make_shared<const std::string>(std::move(found->versionDocument));
    release->program = std::make_shared<const std::string>(std::move(found->program));
    Keep(release);
    return release;
  }
  throw StoreError(StoreError::Kind::Busy, "releases are published faster than they are read");
}

std::shared_ptr<const ServedRelease> ReleaseCache::Held(std::int64_t sequence) {
  std::lock_guard<std::mutex> guard(lock_);
  return held_ && held_->sequence == sequence ? held_ : nullptr;
}

void ReleaseCache::Keep(const std::shared_ptr<const ServedRelease>& release) {
  std::lock_guard<std::mutex> guard(lock_);
  // A worker that read an older sequence just before a publish may finish loading after one
  // that read the newer: the newer stays.
  if (!held_ || held_->sequence < release->sequence) held_ = release;
}

}  // namespace korvana::service
