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
  // No list answer grows beyond this many bytes, escapes counted: far inside the 64 MB a client
  // accepts, and small enough that the hall always fits the hall cache, so stalled readers of
  // the hall share one copy. A list that would grow beyond it ends with its newest records that
  // fit; the older ones are left out.
  std::size_t answerBytes = 8u << 20;
  // ListTasks answers the newest tasks only. One member's tasks take at most this many of them
  // and this many bytes of the answer, whatever they hold: a requirement text of ampersands
  // takes five times its stored size once escaped, and a member may publish tasksPerDay of them.
  // The share holds one task of the longest kind (about 81 KB escaped), and it takes 64
  // members filling their shares to fill the answer, more than one address may sign up in three
  // hours; members with ordinary tasks never reach either bound.
  int hallTasks = 1000;
  int hallTasksPerMember = 100;
  std::size_t hallBytesPerMember = 128u << 10;
  // The rest wait for the next poll. A poll answer holds at most pollBytes (and always at least
  // one message), so that a flood of long messages cannot make every poll of its receiver huge.
  int messagesPerPoll = 100;
  std::size_t pollBytes = 256u << 10;
  // Delivered chat messages are kept this long, then deleted.
  std::int64_t chatRetentionSeconds = std::int64_t{90} * 24 * 60 * 60;
  // Quotas of creating requests, per member (per address for sign-ups) and per clock window
  // (minute, hour or day, counted from the epoch), kept in the database so that they hold across
  // a restart. Beyond one, the request is refused with 429. Tasks cannot be deleted, so there
  // are no lifetime caps: an honest member never meets these.
  int tasksPerDay = 200;
  int taskItemsPerDay = 500;
  int chatsPerMinute = 60;
  int chatsPerReceiverPerMinute = 20;
  int signUpsPerAddressPerHour = 20;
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
