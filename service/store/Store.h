#pragma once

// What the service stores, as the request handlers see it, whichever database engine keeps it.
// An engine opens connections; each worker thread uses one connection of its own, and each
// connection hands out the stores of every kind of record over it. Engines live in the folders
// below this one; the request handlers name none of them.

#include <cstdint>
#include <ctime>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "service/store/StoredRecords.h"

namespace korvana::service {

// A store's failure. Busy: the database is contended or out of reach for the moment (another
// writer holds it, the server went away); the request may be tried again later. Failed: anything
// else.
class StoreError : public std::runtime_error {
 public:
  enum class Kind { Busy, Failed };
  StoreError(Kind kind, const std::string& what) : std::runtime_error(what), kind_(kind) {}
  Kind GetKind() const { return kind_; }
  bool IsBusy() const { return kind_ == Kind::Busy; }

 private:
  Kind kind_;
};

// Members, their sessions and when they were last seen.
class MemberStore {
 public:
  virtual ~MemberStore() = default;

  // The new member's id; nothing when the account exists already (ASCII letter case ignored).
  virtual std::optional<std::int64_t> Create(const StoredMember& member) = 0;
  virtual std::optional<StoredMember> FindByUsername(std::string_view username) = 0;
  virtual std::optional<StoredMember> FindById(std::int64_t id) = 0;
  virtual void SetChatEnabled(std::int64_t id, bool enabled) = 0;
  // Only over the hash that was checked: a password changed meanwhile stays changed.
  virtual void SetPasswordHash(std::int64_t id, const std::string& oldHash,
                               const std::string& newHash) = 0;

  virtual void AddSession(std::string_view tokenDigest, std::int64_t memberId, std::time_t now) = 0;
  // Ends the sessions unused since before `unusedSince`, and the member's least recently used
  // ones beyond the newest `keep`.
  virtual void PruneSessions(std::int64_t memberId, int keep, std::time_t unusedSince) = 0;
  // The member of a session used within the last idleSeconds; the use is remembered.
  virtual std::optional<std::int64_t> MemberOfSession(std::string_view tokenDigest, std::time_t now,
                                                      std::int64_t idleSeconds) = 0;

  virtual void MarkSeen(std::int64_t id, std::time_t now) = 0;
  virtual std::int64_t CountSeenSince(std::time_t since) = 0;
  virtual std::int64_t Count() = 0;

 protected:
  // Clients ask every few seconds; writing each use of a session down would make every poll a
  // write, and a session that lasts weeks does not need its last use to the second.
  static constexpr std::int64_t kSessionUseGranularitySeconds = 60 * 60;
  static bool UseWorthWriting(std::int64_t lastUsed, std::time_t now, std::int64_t idleSeconds) {
    const std::int64_t granularity = idleSeconds / 10 < kSessionUseGranularitySeconds
                                         ? idleSeconds / 10
                                         : kSessionUseGranularitySeconds;
    return lastUsed < now - granularity;
  }

 public:
  // A session checked at some moment stays usable for at least this long afterwards, since
  // MemberOfSession writes its use down whenever it is older than this: a process may remember
  // the session that long without asking again (it must still hear of sessions that end).
  static std::int64_t SessionUseGranularity(std::int64_t idleSeconds) {
    return idleSeconds / 10 < kSessionUseGranularitySeconds ? idleSeconds / 10
                                                            : kSessionUseGranularitySeconds;
  }
};

// Published tasks. Each task's comma-separated price list is also kept split into single
// prices, so filtering by a price is an index look-up rather than a scan of every task.
class TaskStore {
 public:
  virtual ~TaskStore() = default;

  virtual std::int64_t Publish(std::int64_t ownerId, std::string_view price, std::string_view note,
                               std::time_t now) = 0;
  // Shows `visit` the newest tasks, newest first (ties: the higher id first), at most `newest`
  // of them and until `visit` answers false; with a price, only the tasks whose price list holds
  // exactly that price.
  virtual void VisitList(std::string_view price, int newest,
                         const std::function<bool(const ListedTask&)>& visit) = 0;
  virtual std::optional<StoredTask> Find(std::int64_t id) = 0;
  // A number that grows with every task published by any process sharing the database, read
  // fresh; nothing when this process is the database's only writer and knows of every publish.
  virtual std::optional<std::int64_t> HallVersion() = 0;

  // The single prices of a price list: split at ASCII and full-width commas, spaces around each
  // trimmed, empty ones dropped.
  static std::vector<std::string> SplitPrices(std::string_view price);
};

// The tasks each member took into the own task management, with their progress.
class TaskItemStore {
 public:
  virtual ~TaskItemStore() = default;

  // A new item of the member copying the task's price and note as they are now, status 0;
  // nothing when the task does not exist.
  virtual std::optional<std::int64_t> Add(std::int64_t memberId, std::int64_t taskId,
                                          std::time_t now) = 0;
  // Shows `visit` the member's items created in [from, to), newest first (ties: the higher id
  // first), until it answers false.
  virtual void VisitList(std::int64_t memberId, std::time_t from, std::time_t to,
                         const std::function<bool(const StoredTaskItem&)>& visit) = 0;
  // The member who owns the item; nothing when there is no such item.
  virtual std::optional<std::int64_t> OwnerOf(std::int64_t itemId) = 0;
  virtual void Edit(std::int64_t itemId, std::string_view price, std::string_view note) = 0;
  virtual void SetStatus(std::int64_t itemId, int status) = 0;
  virtual void Remove(std::int64_t itemId) = 0;
};

// Chat messages waiting for their receivers.
class ChatStore {
 public:
  virtual ~ChatStore() = default;

  virtual void Send(std::int64_t senderId, std::int64_t receiverId, std::int64_t taskId,
                    std::string_view content, std::time_t now) = 0;
  // The receiver's oldest undelivered messages, oldest first, at most `most` of them. They stay
  // undelivered until MarkDelivered.
  virtual std::vector<StoredMessage> Undelivered(std::int64_t receiverId, int most) = 0;
  // Marks the receiver's messages up to this id delivered. A receiver's messages become visible
  // in the order of their ids (an engine whose writers run side by side sends each receiver's
  // one at a time), so a message that arrived after Undelivered stays undelivered.
  virtual void MarkDelivered(std::int64_t receiverId, std::int64_t lastId) = 0;
  // Deletes delivered messages sent before `sentBefore`, at most `most`; how many it deleted.
  virtual int DeleteDelivered(std::time_t sentBefore, int most) = 0;

  // Whether the processes sharing the database claim a receiver's messages here before a poll
  // hands them out. An engine whose database has one process does not: that process's own
  // claims suffice.
  virtual bool SharesDelivery() const = 0;
  // Claims the receiver's undelivered messages for one poll of any process until released or
  // until `expires` (when the process that claimed them died); false when another holds them.
  virtual bool ClaimDelivery(std::int64_t receiverId, std::time_t now, std::time_t expires) = 0;
  virtual void ReleaseDelivery(std::int64_t receiverId) = 0;
};

struct Quota {
  static constexpr std::int64_t kMinute = 60;
  static constexpr std::int64_t kHour = 60 * kMinute;
  static constexpr std::int64_t kDay = 24 * kHour;

  std::string_view kind;       // what is counted, e.g. "task"
  std::int64_t windowSeconds;  // windows are counted from the epoch: a clock minute, hour, day
  int limit;                   // requests allowed in one window

  // The end of the window `now` lies in.
  std::int64_t WindowEnd(std::time_t now) const {
    return (now / windowSeconds + 1) * windowSeconds;
  }
};

// How many creating requests each member (or address) made in the current clock window, per
// kind of request. The counts live in the database, so that they hold across a restart and are
// shared by every connection that writes it.
class QuotaStore {
 public:
  virtual ~QuotaStore() = default;

  // Counts one request of `subject` against the quota; false, and nothing counted, when the
  // window's count has reached the limit. Two requests counted at once never both take the last.
  virtual bool Take(const Quota& quota, std::string_view subject, std::time_t now) = 0;
  // Forgets the counts of windows that ended by `now`.
  virtual void Prune(std::time_t now) = 0;
};

// Failed log-ins counted under keys (an account as seen from an address, an address), and the
// addresses each account logged in from. They live in the database, so that every process
// sharing it counts the same guesses with the same windows and lockouts.
class ThrottleStore {
 public:
  struct Limit {
    std::string_view key;
    int lockoutAt;  // the count that locks the key out
  };

  virtual ~ThrottleStore() = default;

  // Counts one attempt under each key, unless one of them is locked out at `now`: then false,
  // and nothing counted under any. A count without a failure for windowSeconds, or whose lockout
  // ran out, starts afresh; a count that reaches its lockoutAt locks its key out for
  // windowSeconds. Attempts counted at once, by any process, never both slip under a limit.
  virtual bool Count(std::initializer_list<Limit> keys, std::time_t now,
                     std::int64_t windowSeconds) = 0;
  // Takes one attempt back; a lockout the count no longer reaches ends with it.
  virtual void Uncount(const Limit& key) = 0;
  // The attempts counted under the key; 0 when none.
  virtual int Failures(std::string_view key) = 0;
  virtual void Forget(std::string_view key) = 0;

  // Whether the account logged in from the peer, among the peers remembered for it.
  virtual bool IsKnownPeer(std::string_view account, std::string_view peer) = 0;
  // Remembers that the account logged in from the peer at `now`, and of its peers only the `keep`
  // most recent ones.
  virtual void RememberPeer(std::string_view account, std::string_view peer, std::time_t now,
                            int keep) = 0;

  // Forgets the counts no longer in force at `now`, then the oldest beyond maxCounts (lockouts
  // last); and the peers of the accounts that logged in longest ago beyond maxAccounts.
  virtual void Prune(std::time_t now, std::int64_t windowSeconds, std::int64_t maxCounts,
                     std::int64_t maxAccounts) = 0;
};
class ReleaseStore;

// One connection to the database, used by one thread at a time.
class StoreConnection {
 public:
  virtual ~StoreConnection() = default;

  virtual MemberStore& Members() = 0;
  virtual TaskStore& Tasks() = 0;
  virtual TaskItemStore& TaskItems() = 0;
  virtual ChatStore& Chat() = 0;
  virtual QuotaStore& Quotas() = 0;

  // A transaction that will write; Transaction is the way to use them.
  virtual void Begin() = 0;
  virtual void Commit() = 0;
  // Never throws: a failure that already ended the transaction leaves nothing to undo.
  virtual void Rollback() noexcept = 0;

  virtual ThrottleStore& Throttle() = 0;
  // Holds off the migrations and the set-up work of every other process sharing the database
  // (waiting for theirs first) until EndSetUp, for work that must be done once, such as filling
  // an empty database. Outside transactions; SetUpLock is the way to use them.
  virtual void BeginSetUp() = 0;
  virtual void EndSetUp() noexcept = 0;
  virtual ReleaseStore& Releases() = 0;
};

// Begin ... Commit; rolls back unless committed. Of any connection with Begin, Commit and
// Rollback: the store's, or an engine's own inside one store call.
template <class Connection>
class BasicTransaction {
 public:
  explicit BasicTransaction(Connection& connection) : connection_(connection) {
    connection_.Begin();
  }
  ~BasicTransaction() {
    if (open_) connection_.Rollback();
  }
  BasicTransaction(const BasicTransaction&) = delete;
  BasicTransaction& operator=(const BasicTransaction&) = delete;

  void Commit() {
    connection_.Commit();
    open_ = false;
  }

 private:
  Connection& connection_;
  bool open_ = true;
};

using Transaction = BasicTransaction<StoreConnection>;

// BeginSetUp ... EndSetUp.
class SetUpLock {
 public:
  explicit SetUpLock(StoreConnection& connection) : connection_(connection) {
    connection_.BeginSetUp();
  }
  ~SetUpLock() { connection_.EndSetUp(); }
  SetUpLock(const SetUpLock&) = delete;
  SetUpLock& operator=(const SetUpLock&) = delete;

 private:
  StoreConnection& connection_;
};

// What a process that keeps records in memory must hear of the database's changes: those of
// its own connections, told once they are committed (before the request that made them is
// answered), and, where several processes share the database, those of the others too, as soon
// as the engine hears of them.
class StoreEvents {
 public:
  virtual ~StoreEvents() = default;

  // A message to this member was committed.
  virtual void MailArrived(std::int64_t member) = 0;
  // The session with this token digest ended.
  virtual void SessionEnded(std::string_view tokenDigest) = 0;
  // Whether every process's events reach this one. Until they do (at start-up) and whenever
  // that stops (the engine lost its way of hearing them), anything may have changed unheard.
  virtual void Hearing(bool hearing) = 0;
};

// One database: opens connections to it and brings its schema up to date.
class StoreEngine {
 public:
  virtual ~StoreEngine() = default;

  // Throws StoreError when the database cannot be reached or opened.
  virtual std::unique_ptr<StoreConnection> Connect() = 0;
  // Brings the schema to the current version through the connection. Throws StoreError, or
  // std::runtime_error for a database written by a newer service, which this one must not touch.
  virtual void Migrate(StoreConnection& connection) = 0;
  // What the logs may say of the database: no password.
  virtual std::string Description() const = 0;

  // Connections opened after this tell `events` of what they commit, and the engine of a shared
  // database starts hearing what the other processes commit. The events must outlive the
  // engine. An engine that tells nothing leaves its watcher never hearing.
  virtual void Watch(StoreEvents& events) { static_cast<void>(events); }
};

// The schema version both engines bring their databases to.
inline constexpr int kStoreSchemaVersion = 6;

// A release of the client as the update server serves it: the version document and the signed
// main program, kept together so that no process ever sees the one without the other.
struct StoredRelease {
  std::int64_t sequence = 0;  // grows with every release published; the highest is current
  std::string version;        // the version both name, "1.0.0.6"
  std::string versionDocument;
  std::string program;
  std::string programDigest;
  std::time_t publishedAt = 0;
};

// The releases every process sharing the database serves: the current one, and the one before
// it for a while; older ones are deleted as the next is published.
class ReleaseStore {
 public:
  virtual ~ReleaseStore() = default;

  // The sequence of the current release, read fresh; nothing before the first publish.
  virtual std::optional<std::int64_t> CurrentSequence() = 0;
  // The release of that sequence, its program included; nothing when it is gone.
  virtual std::optional<StoredRelease> Find(std::int64_t sequence) = 0;
  // In a transaction of its own, one publisher at a time however many processes publish: shows
  // `accept` the current release, when there is one (without its program), and if it agrees
  // stores `release` as the new current one and deletes all but the one before it. The new
  // release's sequence; nothing when `accept` refused and nothing changed.
  virtual std::optional<std::int64_t> Publish(
      const StoredRelease& release, std::time_t now,
      const std::function<bool(const StoredRelease& current)>& accept) = 0;
};

}  // namespace korvana::service
