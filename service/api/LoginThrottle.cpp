/*
 * Slows and locks out repeated log-in attempts by counting them under two keys, one for the
 * account and one for the peer. Admit counts an attempt before its outcome is known; afterwards
 * Withdraw takes it back, Failed turns the counts into a delay, or Succeeded clears them. The
 * counts live in the store passed in, so the methods here change no state of their own.
 */
#include "service/api/LoginThrottle.h"

#include <algorithm>
#include <cctype>

namespace korvana::service {

bool LoginThrottle::Admit(ThrottleStore& store, const std::string& account, const std::string& peer,
                          std::time_t now) const {
  // The account first, then the peer, for every attempt (see ThrottleStore::Count).
  return store.Count(
      {{AccountKey(store, account, peer), AccountLockout()}, {PeerKey(peer), PeerLockout()}}, now,
      settings_.lockoutSeconds);
}

void LoginThrottle::Withdraw(ThrottleStore& store, const std::string& account,
                             const std::string& peer) const {
  // The key is worked out anew, so it matches the one Admit counted only while the peer's known
  // status is unchanged.
  store.Uncount({AccountKey(store, account, peer), AccountLockout()});
  store.Uncount({PeerKey(peer), PeerLockout()});
}

std::chrono::milliseconds LoginThrottle::Failed(ThrottleStore& store, const std::string& account,
                                                const std::string& peer) const {
  // The stricter count decides. With 3 free failures and a peer factor of 10, 5 account failures
  // give 2 and 12 peer failures give -18, so beyond is 2 and the first delay is doubled once.
  const int beyond = std::max(
      store.Failures(AccountKey(store, account, peer)) - settings_.failuresBeforeDelay,
      store.Failures(PeerKey(peer)) - settings_.failuresBeforeDelay * settings_.peerFactor);
  if (beyond <= 0) return std::chrono::milliseconds(0);
  // The shift stops at 20 so that a long run of failures cannot overflow before the cap below
  // applies.
  const long long delay = static_cast<long long>(settings_.firstDelayMilliseconds)
                          << std::min(beyond - 1, 20);
  return std::chrono::milliseconds(std::min<long long>(delay, settings_.longestDelayMilliseconds));
}

void LoginThrottle::Succeeded(ThrottleStore& store, const std::string& account,
                              const std::string& peer, std::time_t now) const {
  // Forgotten before the peer is remembered, because remembering it changes the key AccountKey
  // returns.
  store.Forget(AccountKey(store, account, peer));
  store.Forget(PeerKey(peer));
  store.RememberPeer(Folded(account), peer, now, static_cast<int>(kKnownPeersPerAccount));
}

void LoginThrottle::Prune(ThrottleStore& store, std::time_t now) const {
  store.Prune(now, settings_.lockoutSeconds, static_cast<std::int64_t>(kMaxRecords),
              static_cast<std::int64_t>(kMaxKnownAccounts));
}

std::string LoginThrottle::AccountKey(ThrottleStore& store, const std::string& account,
                                      const std::string& peer) {
  const std::string folded = Folded(account);
  std::string key = "a:" + folded;
  // A known peer gets a count of its own, so failures from unknown peers, which share the plain
  // account key, do not add to it.
  if (store.IsKnownPeer(folded, peer)) key += "@" + peer;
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
