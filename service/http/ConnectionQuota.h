#pragma once

// How many connections one listening port holds, in all and per peer address, so that one
// peer cannot take every slot and a flood on one port does not lock the other out.

#include <mutex>
#include <string>
#include <unordered_map>

namespace korvana::service {

class ConnectionQuota {
 public:
  ConnectionQuota(int maxTotal, int maxPerPeer) : maxTotal_(maxTotal), maxPerPeer_(maxPerPeer) {}

  // Takes a slot for a connection from `peer`; false when the port or the peer is at its cap.
  // A balancer's connections (`capPeer` false) count only against the port's cap.
  bool TryTake(const std::string& peer, bool capPeer = true);
  // Gives back a slot that TryTake handed out.
  void Give(const std::string& peer);

 private:
  const int maxTotal_;
  const int maxPerPeer_;
  std::mutex lock_;
  int total_ = 0;
  std::unordered_map<std::string, int> perPeer_;
};

}  // namespace korvana::service
