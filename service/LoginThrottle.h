#pragma once

// Failed log-ins per account and per peer address, so that guessing passwords gets slower with
// every miss and then stops for a while. Times are the service clock's seconds.

#include <chrono>
#include <cstddef>
#include <ctime>
#include <mutex>
#include <string>
#include <unordered_map>

#include "service/ApiSettings.h"

namespace korvana::service {

class LoginThrottle {
 public:
  explicit LoginThrottle(const ApiSettings& settings) : settings_(settings) {}

  // True while the account or the peer is locked out: the log-in is refused unchecked.
  bool IsLockedOut(const std::string& account, const std::string& peer, std::time_t now);
  // Counts a failure; the delay to answer it with.
  std::chrono::milliseconds Failed(const std::string& account, const std::string& peer,
                                   std::time_t now);
  // A right password clears the account's count and the peer's.
  void Succeeded(const std::string& account, const std::string& peer);

 private:
  struct Record {
    int failures = 0;
    std::time_t lastFailure = 0;
    std::time_t lockedUntil = 0;
  };

  // Kept at most; beyond it the records that are no longer in force go first.
  static constexpr std::size_t kMaxRecords = 100000;

  bool Locked(const std::string& key, std::time_t now) const;
  int Count(const std::string& key, int lockoutAt, std::time_t now);
  void Forget(std::time_t now);
  static std::string AccountKey(const std::string& account);
  static std::string PeerKey(const std::string& peer);

  const ApiSettings settings_;
  std::mutex lock_;
  std::unordered_map<std::string, Record> records_;
};

}  // namespace korvana::service
