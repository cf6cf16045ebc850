#pragma once

// The API's own settings: the bounds that keep one member or peer from taking the service's
// memory or time, and how long sessions last.

#include <cstddef>
#include <cstdint>

namespace korvana::service {

struct ApiSettings {
  bool cacheHall = true;
  // Bytes of hall answers kept, over every price filter together.
  std::size_t hallCacheBytes = 32u << 20;
  // ListTasks answers the newest tasks only, so the hall answer stays far below the size a
  // client accepts however many tasks there are.
  int hallTasks = 1000;
  // The rest wait for the next poll.
  int messagesPerPoll = 100;
  // A session ends after this long without a request, and a member keeps this many at most
  // (a new log-in ends the least recently used).
  std::int64_t sessionIdleSeconds = 30 * 24 * 60 * 60;
  int sessionsPerMember = 20;
  // Password hashing: threads of its own, log-ins and sign-ups waiting at most (each), and
  // hashes waiting or running for one peer address or one account at most; beyond, 503.
  int hashingThreads = 2;
  std::size_t hashingQueue = 64;
  int hashingPerOwner = 3;
  // Failed log-ins, counted per account and per peer address: from the first count on, each
  // further failure is answered after a delay that doubles; at the second count the account (or
  // the peer) gets 429 for lockoutSeconds. A peer may fail peerFactor times as often, since
  // many members can share one address.
  int failuresBeforeDelay = 3;
  int failuresBeforeLockout = 10;
  int firstDelayMilliseconds = 250;
  int longestDelayMilliseconds = 4000;
  std::int64_t lockoutSeconds = 15 * 60;
  int peerFactor = 5;
};

}  // namespace korvana::service
