#include "service/http/ConnectionQuota.h"

namespace korvana::service {

bool ConnectionQuota::TryTake(const std::string& peer, bool capPeer) {
  std::lock_guard<std::mutex> guard(lock_);
  if (total_ >= maxTotal_) return false;
  int& ofPeer = perPeer_[peer];
  if (capPeer && ofPeer >= maxPerPeer_) return false;
  ++ofPeer;
  ++total_;
  return true;
}

void ConnectionQuota::Give(const std::string& peer) {
  std::lock_guard<std::mutex> guard(lock_);
  --total_;
  const auto found = perPeer_.find(peer);
  if (found == perPeer_.end()) return;
  // Entries go with their last connection, so the map holds only peers that are connected.
  if (--found->second <= 0) perPeer_.erase(found);
}

}  // namespace korvana::service
