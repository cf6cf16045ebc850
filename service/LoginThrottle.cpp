/*
 * Counts failed log-ins in one map that holds both accounts and peer addresses, told apart by a
 * key prefix. Failed raises both counts and returns the longer delay they call for, Count sets the
 * lockout once a limit is reached, and IsLockedOut only reads it. The public methods take the
 * mutex; Locked, Count and Forget rely on the caller holding it.
 */
#include "service/LoginThrottle.h"

#include <algorithm>
#include <cctype>

namespace korvana::service {

bool LoginThrottle::IsLockedOut(const std::string& account, const std::string& peer,
                                std::time_t now) {
  std::lock_guard<std::mutex> guard(lock_);
  return Locked(AccountKey(account), now) || Locked(PeerKey(peer), now);
}

std::chrono::milliseconds LoginThrottle::Failed(const std::string& account, const std::string& peer,
                                                std::time_t now) {
  std::lock_guard<std::mutex> guard(lock_);
  if (records_.size() >= kMaxRecords) Forget(now);
  const int ofAccount = Count(AccountKey(account), settings_.failuresBeforeLockout, now);
  const int ofPeer =
      Count(PeerKey(peer), settings_.failuresBeforeLockout * settings_.peerFactor, now);
  // How far the worse of the two is past its free failures. With the default settings an account
  // has 3 and a peer 15.
  const int beyond = std::max(ofAccount - settings_.failuresBeforeDelay,
                              ofPeer - settings_.failuresBeforeDelay * settings_.peerFactor);
  if (beyond <= 0) return std::chrono::milliseconds(0);
  // By default the 4th failure of an account waits 250 ms, the 5th 500 and the 8th 4000, where the
  // cap holds it. The shift stops at 20 so that a long run of failures cannot overflow.
  const long long delay = static_cast<long long>(settings_.firstDelayMilliseconds)
                          << std::min(beyond - 1, 20);
  return std::chrono::milliseconds(std::min<long long>(delay, settings_.longestDelayMilliseconds));
}

void LoginThrottle::Succeeded(const std::string& account, const std::string& peer) {
  std::lock_guard<std::mutex> guard(lock_);
  records_.erase(AccountKey(account));
  records_.erase(PeerKey(peer));
}

bool LoginThrottle::Locked(const std::string& key, std::time_t now) const {
  const auto found = records_.find(key);
  return found != records_.end() && found->second.lockedUntil > now;
}

int LoginThrottle::Count(const std::string& key, int lockoutAt, std::time_t now) {
  Record& record = records_[key];
  // A lockout that ran out, or failures long past, start the count afresh.
  if (record.lockedUntil != 0 && record.lockedUntil <= now) record = Record{};
  if (now - record.lastFailure > settings_.lockoutSeconds) record.failures = 0;
  ++record.failures;
  record.lastFailure = now;
  // Further failures counted during a lockout push its end back.
  if (record.failures >= lockoutAt) record.lockedUntil = now + settings_.lockoutSeconds;
  return record.failures;
}

void LoginThrottle::Forget(std::time_t now) {
  std::erase_if(records_, [this, now](const auto& entry) {
    const Record& record = entry.second;
    // Drops only records that Count would start afresh anyway.
    return record.lockedUntil <= now && now - record.lastFailure > settings_.lockoutSeconds;
  });
  // Still full: a flood of names. Losing the counts is better than growing without end.
  if (records_.size() >= kMaxRecords) records_.clear();
}

// The prefix keeps an account and a peer with the same text from sharing a record.
std::string LoginThrottle::AccountKey(const std::string& account) {
  // Accounts are matched without regard to letter case, and so are their counts.
  std::string key = "a:";
  for (const char c : account)
    key += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return key;
}

std::string LoginThrottle::PeerKey(const std::string& peer) { return "p:" + peer; }

}  // namespace korvana::service
