#pragma once

// Bytes that connections hold for their peers: request bodies being read and answers waiting
// to be written, in all and per peer address. Peers that never read their answers, or send
// large bodies slowly, cannot fill the memory: beyond the budget a request is answered 503.
// An answer many connections share (a cached hall) is held once, so it counts once, and only
// towards the total.

#include <cstddef>
#include <mutex>
#include <string>
#include <unordered_map>

namespace korvana::service {

class BufferBudget {
 public:
  BufferBudget(std::size_t maxTotal, std::size_t maxPerPeer)
      : maxTotal_(maxTotal), maxPerPeer_(maxPerPeer) {}

  // Takes `bytes` for `peer`; false when that would pass either bound.
  bool TryTake(const std::string& peer, std::size_t bytes);
  void Give(const std::string& peer, std::size_t bytes);
  // Takes a shared answer for one more connection; its bytes count while any holds it.
  bool TryTakeShared(const void* answer, std::size_t bytes);
  void GiveShared(const void* answer);

  std::size_t Held() const;

 private:
  struct Shared {
    int holders = 0;
    std::size_t bytes = 0;
  };

  const std::size_t maxTotal_;
  const std::size_t maxPerPeer_;
  mutable std::mutex lock_;
  std::size_t total_ = 0;
  std::unordered_map<std::string, std::size_t> perPeer_;
  std::unordered_map<const void*, Shared> shared_;
};

}  // namespace korvana::service
