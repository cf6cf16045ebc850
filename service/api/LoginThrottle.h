#pragma once

// Log-in attempts per account and per peer address, so that guessing passwords gets slower with
// every miss and then stops for a while. An attempt is counted before its password is checked,
// so guesses sent all at once are checked no more often than guesses sent one by one.
//
// Failures from elsewhere must not lock a member out of his own account: an address the account
// logged in from before keeps a count of its own for that account, which only failures from
// there raise. Every bound here holds whatever names arrive: names are short (the caller refuses
// longer ones) and the records kept are capped. Times are the service clock's seconds.

#include <chrono>
#include <cstddef>
#include <ctime>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "service/api/ApiSettings.h"

namespace korvana::service {

class LoginThrottle {
 public:
  explicit LoginThrottle(const ApiSettings& settings) : settings_(settings) {}

  // Counts an attempt; false while the account (as seen from this peer) or the peer is locked
  // out, and then nothing is counted: the log-in is refused unchecked.
  bool Admit(const std::string& account, const std::string& peer, std::time_t now);
  // The attempt admitted was never checked (the hashing threads were full): not counted.
  void Withdraw(const std::string& account, const std::string& peer);
  // The attempt admitted was wrong: the delay to answer it with.
  std::chrono::milliseconds Failed(const std::string& account, const std::string& peer);
  // A right password clears the counts of the account as seen from this peer and of the peer,
  // and makes the peer one the account logs in from.
  void Succeeded(const std::string& account, const std::string& peer, std::time_t now);

  // Kept at most, beyond which the records no longer in force go first.
  static constexpr std::size_t kMaxRecords = 100000;
  // Accounts whose addresses are remembered, and addresses remembered per account (the most
  // recent ones).
  static constexpr std::size_t kMaxKnownAccounts = 100000;
  static constexpr std::size_t kKnownPeersPerAccount = 4;

 private:
  struct Record {
    int failures = 0;
    std::time_t lastFailure = 0;
    std::time_t lockedUntil = 0;
  };
  struct KnownPeers {
    std::vector<std::string> peers;  // most recent first
    std::time_t lastSuccess = 0;
  };

  bool Locked(const std::string& key, std::time_t now) const;
  void Count(const std::string& key, int lockoutAt, std::time_t now);
  void Uncount(const std::string& key, int lockoutAt);
  int Failures(const std::string& key) const;
  void MakeRoom(std::time_t now);
  void Remember(const std::string& account, const std::string& peer, std::time_t now);
  // The key the account's count is kept under for attempts from this peer.
  std::string AccountKey(const std::string& account, const std::string& peer) const;
  static std::string Folded(const std::string& account);
  static std::string PeerKey(const std::string& peer);

  const ApiSettings settings_;
  std::mutex lock_;
  std::unordered_map<std::string, Record> records_;
  std::unordered_map<std::string, KnownPeers> known_;  // by folded account name
};

}  // namespace korvana::service
