/*
 * Books peers' bytes and shared answers, known by their address, against one total. Each take
 * checks and books under one lock, so parallel connections cannot pass a bound together; each give
 * must match an earlier successful take.
 */
#include "service/http/BufferBudget.h"

namespace korvana::service {

bool BufferBudget::TryTake(const std::string& peer, std::size_t bytes) {
  std::lock_guard<std::mutex> guard(lock_);
  // Written as a subtraction because total_ + bytes could wrap: with 90 of 100 held, 10 fits and
  // 11 is refused.
  if (bytes > maxTotal_ - total_) return false;
  const auto found = perPeer_.find(peer);
  const std::size_t ofPeer = found == perPeer_.end() ? 0 : found->second;
  if (bytes > maxPerPeer_ - ofPeer) return false;
  total_ += bytes;
  // Entries go with their last byte, so the map holds only peers that hold something.
  if (bytes > 0) perPeer_[peer] = ofPeer + bytes;
  return true;
}

void BufferBudget::Give(const std::string& peer, std::size_t bytes) {
  // Connections also release when they hold nothing; that takes no lock.
  if (bytes == 0) return;
  std::lock_guard<std::mutex> guard(lock_);
  total_ -= bytes;
  const auto found = perPeer_.find(peer);
  if (found == perPeer_.end()) return;
  found->second -= bytes;
  if (found->second == 0) perPeer_.erase(found);
}

bool BufferBudget::TryTakeShared(const void* answer, std::size_t bytes) {
  std::lock_guard<std::mutex> guard(lock_);
  const auto found = shared_.find(answer);
  if (found != shared_.end()) {
    // Succeeds even when the total is full, as these bytes are already counted.
    ++found->second.holders;
    return true;
  }
  if (bytes > maxTotal_ - total_) return false;
  total_ += bytes;
  shared_.emplace(answer, Shared{1, bytes});
  return true;
}

void BufferBudget::GiveShared(const void* answer) {
  std::lock_guard<std::mutex> guard(lock_);
  const auto found = shared_.find(answer);
  if (found == shared_.end() || --found->second.holders > 0) return;
  // Only the last holder gets here. The entry must go, since a later answer may reuse the address.
  total_ -= found->second.bytes;
  shared_.erase(found);
}

std::size_t BufferBudget::Held() const {
  std::lock_guard<std::mutex> guard(lock_);
  return total_;
}

}  // namespace korvana::service
