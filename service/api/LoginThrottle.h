#pragma once

// Log-in attempts per account and per peer address, so that guessing passwords gets slower with
// every miss and then stops for a while. An attempt is counted before its password is checked,
// so guesses sent all at once are checked no more often than guesses sent one by one.
//
// Failures from elsewhere must not lock a member out of his own account: an address the account
// logged in from before keeps a count of its own for that account, which only failures from
// there raise. The counts live in the store, so every process on one database counts the same
// guesses. Every bound here holds whatever names arrive: names are short (the caller refuses
// longer ones), and the housekeeping prunes the records kept to the caps below. Times are the
// service clock's seconds.

#include <chrono>
#include <cstddef>
#include <ctime>
#include <string>

#include "service/api/ApiSettings.h"
#include "service/store/Store.h"

namespace korvana::service {

class LoginThrottle {
 public:
  explicit LoginThrottle(const ApiSettings& settings) : settings_(settings) {}

  // Counts an attempt; false while the account (as seen from this peer) or the peer is locked
  // out, and then nothing is counted: the log-in is refused unchecked.
  bool Admit(ThrottleStore& store, const std::string& account, const std::string& peer,
             std::time_t now) const;
  // The attempt admitted was never checked (the hashing threads were full): not counted.
  void Withdraw(ThrottleStore& store, const std::string& account, const std::string& peer) const;
  // The attempt admitted was wrong: the delay to answer it with.
  std::chrono::milliseconds Failed(ThrottleStore& store, const std::string& account,
                                   const std::string& peer) const;
  // A right password clears the counts of the account as seen from this peer and of the peer,
  // and makes the peer one the account logs in from.
  void Succeeded(ThrottleStore& store, const std::string& account, const std::string& peer,
                 std::time_t now) const;
  // Forgets the records no longer in force, and the oldest beyond the caps.
  void Prune(ThrottleStore& store, std::time_t now) const;

  // Kept at most, beyond which the oldest go at the next housekeeping. Between two, only
  // attempts that were checked add records (the others are taken back), so the hashing threads
  // bound how far beyond the cap the records grow.
  static constexpr std::size_t kMaxRecords = 100000;
  // Accounts whose addresses are remembered, and addresses remembered per account (the most
  // recent ones).
  static constexpr std::size_t kMaxKnownAccounts = 100000;
  static constexpr std::size_t kKnownPeersPerAccount = 4;

 private:
  int AccountLockout() const { return settings_.failuresBeforeLockout; }
  int PeerLockout() const { return settings_.failuresBeforeLockout * settings_.peerFactor; }
  // The key the account's count is kept under for attempts from this peer.
  static std::string AccountKey(ThrottleStore& store, const std::string& account,
                                const std::string& peer);
  static std::string Folded(const std::string& account);
  static std::string PeerKey(const std::string& peer);

  const ApiSettings settings_;
};

}  // namespace korvana::service
