#include "service/api/LoginThrottle.h"

#include <algorithm>
#include <cctype>

namespace korvana::service {

bool LoginThrottle::Admit(const std::string& account, const std::string& peer, std::time_t now) {
  std::lock_guard<std::mutex> guard(lock_);
  const std::string accountKey = AccountKey(account, peer);
  const std::string peerKey = PeerKey(peer);
  if (Locked(accountKey, now) || Locked(peerKey, now)) return false;
  if (records_.size() + 2 > kMaxRecords) MakeRoom(now);
  Count(accountKey, settings_.failuresBeforeLockout, now);
  Count(peerKey, settings_.failuresBeforeLockout * settings_.peerFactor, now);
  return true;
}

void LoginThrottle::Withdraw(const std::string& account, const std::string& peer) {
  std::lock_guard<std::mutex> guard(lock_);
  Uncount(AccountKey(account, peer), settings_.failuresBeforeLockout);
  Uncount(PeerKey(peer), settings_.failuresBeforeLockout * settings_.peerFactor);
}

void LoginThrottle::Uncount(const std::string& key, int lockoutAt) {
  const auto found = records_.find(key);
  if (found == records_.end()) return;
  Record& record = found->second;
  if (--record.failures <= 0) {
    records_.erase(found);
  } else if (record.failures < lockoutAt) {
    record.lockedUntil = 0;  // the lockout came with the attempt taken back
  }
}

std::chrono::milliseconds LoginThrottle::Failed(const std::string& account,
                                                const std::string& peer) {
  std::lock_guard<std::mutex> guard(lock_);
  const int beyond =
      std::max(Failures(AccountKey(account, peer)) - settings_.failuresBeforeDelay,
               Failures(PeerKey(peer)) - settings_.failuresBeforeDelay * settings_.peerFactor);
  if (beyond <= 0) return std::chrono::milliseconds(0);
  const long long delay = static_cast<long long>(settings_.firstDelayMilliseconds)
                          << std::min(beyond - 1, 20);
  return std::chrono::milliseconds(std::min<long long>(delay, settings_.longestDelayMilliseconds));
}

void LoginThrottle::Succeeded(const std::string& account, const std::string& peer,
                              std::time_t now) {
  std::lock_guard<std::mutex> guard(lock_);
  records_.erase(AccountKey(account, peer));
  records_.erase(PeerKey(peer));
  Remember(account, peer, now);
}

bool LoginThrottle::Locked(const std::string& key, std::time_t now) const {
  const auto found = records_.find(key);
  return found != records_.end() && found->second.lockedUntil > now;
}

void LoginThrottle::Count(const std::string& key, int lockoutAt, std::time_t now) {
  Record& record = records_[key];
  // A lockout that ran out, or failures long past, start the count afresh.
  if (record.lockedUntil != 0 && record.lockedUntil <= now) record = Record{};
  if (now - record.lastFailure > settings_.lockoutSeconds) record.failures = 0;
  ++record.failures;
  record.lastFailure = now;
  if (record.failures >= lockoutAt) record.lockedUntil = now + settings_.lockoutSeconds;
}

int LoginThrottle::Failures(const std::string& key) const {
  const auto found = records_.find(key);
  return found == records_.end() ? 0 : found->second.failures;
}

void LoginThrottle::MakeRoom(std::time_t now) {
  std::erase_if(records_, [this, now](const auto& entry) {
    const Record& record = entry.second;
    return record.lockedUntil <= now && now - record.lastFailure > settings_.lockoutSeconds;
  });
  // Still full: a flood of names. Losing the counts is better than growing without end.
  if (records_.size() + 2 > kMaxRecords) records_.clear();
}

void LoginThrottle::Remember(const std::string& account, const std::string& peer, std::time_t now) {
  if (known_.size() >= kMaxKnownAccounts && known_.find(Folded(account)) == known_.end()) {
    // Only right passwords make entries, so this is rare: the half that logged in longest ago
    // goes.
    std::vector<std::time_t> times;
    times.reserve(known_.size());
    for (const auto& entry : known_) times.push_back(entry.second.lastSuccess);
    auto middle = times.begin() + static_cast<std::ptrdiff_t>(times.size() / 2);
    std::nth_element(times.begin(), middle, times.end());
    const std::time_t cut = *middle;
    std::erase_if(known_, [cut](const auto& entry) { return entry.second.lastSuccess <= cut; });
  }
  KnownPeers& known = known_[Folded(account)];
  known.lastSuccess = now;
  std::erase(known.peers, peer);
  known.peers.insert(known.peers.begin(), peer);
  if (known.peers.size() > kKnownPeersPerAccount) known.peers.resize(kKnownPeersPerAccount);
}

std::string LoginThrottle::AccountKey(const std::string& account, const std::string& peer) const {
  std::string key = "a:" + Folded(account);
  const auto found = known_.find(Folded(account));
  if (found != known_.end() && std::find(found->second.peers.begin(), found->second.peers.end(),
                                         peer) != found->second.peers.end()) {
    key += "@" + peer;
  }
  return key;
}

std::string LoginThrottle::Folded(const std::string& account) {
  // Accounts are matched without regard to letter case, and so are their counts.
  std::string folded;
  folded.reserve(account.size());
  for (const char c : account) {
    folded += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  return folded;
}

std::string LoginThrottle::PeerKey(const std::string& peer) { return "p:" + peer; }

}  // namespace korvana::service
