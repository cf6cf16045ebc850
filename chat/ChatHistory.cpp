/*
 * Turns each public call into a closure that a single worker thread runs against a SQLite
 * connection. The calls copy their arguments into a job and push it onto the shared Queue; Work
 * opens the Store first, then takes jobs off one by one and passes the Store to each. The worker
 * holds the Queue and the Store by shared_ptr and never the ChatHistory itself, so it can outlive
 * it and finish what is queued. A null database_ is how the Store says that nothing is kept:
 * Append, MarkFailed and Load then do nothing.
 */
#include "chat/ChatHistory.h"

#include <condition_variable>
#include <cstdio>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <system_error>
#include <unordered_map>
#include <utility>

#include "net/TextHelpers.h"
#include "platform/settings/Settings.h"
#include "platform/sqlite/Database.h"
#include "platform/sqlite/Statement.h"
#include "platform/sqlite/Transaction.h"
#include "platform/ui/Worker.h"

namespace korvana {
namespace {

constexpr int kDefaultRetentionDays = 180;
// As a time_t, it makes days * kDay a time_t product too: 180 days are 15552000 seconds.
constexpr std::time_t kDay = 24 * 60 * 60;

// Runs at every open, hence IF NOT EXISTS. NOCASE makes "Bob" and "bob" the same conversation for
// UNIQUE and for lookups (ASCII letters only). No foreign key ties messages to conversations, so
// whoever deletes a conversation must delete its messages too. The index lets Load walk a
// conversation from its newest id without sorting.
constexpr const char* kSchema = R"(
  CREATE TABLE IF NOT EXISTS conversation(
    id INTEGER PRIMARY KEY,
    other_user TEXT NOT NULL COLLATE NOCASE,
    task TEXT NOT NULL COLLATE NOCASE,
    touched INTEGER NOT NULL,
    UNIQUE(other_user, task));
  CREATE TABLE IF NOT EXISTS message(
    id INTEGER PRIMARY KEY,
    conversation INTEGER NOT NULL,
    own INTEGER NOT NULL,
    time TEXT NOT NULL,
    content TEXT NOT NULL,
    failed INTEGER NOT NULL DEFAULT 0);
  CREATE INDEX IF NOT EXISTS message_of_conversation ON message(conversation, id);
)";

// FNV-1a, 64 bits: stable across builds and machines, which std::hash is not.
std::uint64_t Fnv1a(std::string_view bytes) {
  std::uint64_t hash = 0xcbf29ce484222325ull;
  // Unsigned, as a negative char would be sign-extended and flip the upper bits of the hash. The
  // result names files on disk, so any change here leaves existing histories unfound.
  for (unsigned char byte : bytes) {
    hash ^= byte;
    hash *= 0x100000001b3ull;
  }
  return hash;
}

// Appends to the file name itself, where operator/ would add a path component: "a.db" and "-wal"
// give "a.db-wal".
std::filesystem::path WithSuffix(const std::filesystem::path& file, std::string_view suffix) {
  std::filesystem::path named = file;
  named += suffix;
  return named;
}

// Local time to the second, so two calls within one second give the same text; MoveAside adds a
// number for that case. localtime_r fills the caller's buffer, as workers of several stores may be
// here at once.
std::string Stamp(std::time_t when) {
  std::tm local{};
  localtime_r(&when, &local);
  char text[32];
  std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &local);
  return text;
}

}  // namespace

// Shared by the ChatHistory and its worker; `lock` guards both jobs and closing.
struct ChatHistory::Queue {
  std::mutex lock;
  std::condition_variable wake;
  std::deque<std::function<void(Store&)>> jobs;
  bool closing = false;
};

// The worker's side: the connection and everything only the worker touches.
class ChatHistory::Store {
 public:
  // Touches no disk, since it runs on the thread that creates the ChatHistory; Open does that work
  // on the worker.
  Store(std::filesystem::path file, Options options)
      : file_(std::move(file)), options_(std::move(options)) {}

  void Open();
  void Append(Id id, const std::u16string& otherUserId, const std::u16string& taskId,
              const Message& message);
  void MarkFailed(Id id);
  std::vector<Message> Load(const std::u16string& otherUserId, const std::u16string& taskId,
                            int most);

 private:
  sys::Settings ReadSettings() const;
  bool KeepSetting(const sys::Settings& settings) const;
  void OpenDatabase();
  void DeleteOlderThan(std::time_t cutoff);
  void MoveAside(const std::string& why);
  void DeleteFiles();
  // What to do about a failed statement: a damaged file goes aside (and history ends for this
  // run), anything else is logged once per kind.
  void Failed(const sql::SqliteError& error, const char* during);
  std::time_t Now() const { return options_.now ? options_.now() : std::time(nullptr); }
  void Log(const std::string& line) const;

  std::filesystem::path file_;
  Options options_;
  std::unique_ptr<sql::Database> database_;
  // From the Id handed out at queueing time to the row SQLite chose later. Holds only messages
  // committed by this store, so an Id whose write failed is not found.
  std::unordered_map<Id, std::int64_t> rowOf_;
  bool loggedFull_ = false;
  bool loggedBusy_ = false;
  bool loggedOther_ = false;
};

void ChatHistory::Store::Log(const std::string& line) const {
  if (options_.log) {
    options_.log(line);
  } else {
    std::fprintf(stderr, "korvana: %s\n", line.c_str());
  }
}

sys::Settings ChatHistory::Store::ReadSettings() const {
  return options_.settingsFile.empty() ? sys::Settings() : sys::Settings(options_.settingsFile);
}

bool ChatHistory::Store::KeepSetting(const sys::Settings& settings) const {
  return settings.Bool("chat/keep_history", true);
}

// Leaves database_ set only if the file is usable. A file with bad content gets one second chance
// with a fresh file; a failure there ends history for this run.
void ChatHistory::Store::Open() {
  const sys::Settings settings = ReadSettings();
  if (!KeepSetting(settings)) {
    DeleteFiles();
    return;
  }
  const int days = settings.Int("chat/history_days", kDefaultRetentionDays);
  try {
    OpenDatabase();
  } catch (const sql::SqliteError& error) {
    // OpenDatabase sets database_ before it checks the file and creates the tables, so a throw can
    // leave a connection behind that later jobs would take for a usable one.
    database_.reset();
    // Other failures, such as a lock held by another client, say nothing against the content, so
    // the file stays where it is for the next run.
    if (error.What() != sql::SqliteError::Kind::Corrupt &&
        error.What() != sql::SqliteError::Kind::Unreadable) {
      Log("chat history " + file_.string() + " not available: " + error.what());
      return;
    }
    MoveAside(error.what());
    try {
      OpenDatabase();
    } catch (const sql::SqliteError& again) {
      database_.reset();
      Log("chat history " + file_.string() + " not available: " + again.what());
      return;
    }
  }
  if (days > 0) {
    try {
      DeleteOlderThan(Now() - days * kDay);
    } catch (const sql::SqliteError& error) {
      Failed(error, "deleting old conversations");
    }
  }
}

// A file that opens but is damaged inside would otherwise show only some of its rows.
void ChatHistory::Store::OpenDatabase() {
  sql::Database::Options options;
  options.maxPageCount = options_.maxPageCount;
  database_ = std::make_unique<sql::Database>(file_, options);
  // Thrown rather than handled here, so that inner damage takes the same way through Open as a
  // file that does not open at all.
  if (!database_->LooksIntact()) {
    throw sql::SqliteError(0, sql::SqliteError::Kind::Corrupt, "the file is damaged");
  }
  database_->Execute(kSchema);
}

// Works on whole conversations: an old message stays as long as its conversation has been touched
// since the cutoff.
void ChatHistory::Store::DeleteOlderThan(std::time_t cutoff) {
  sql::Transaction transaction(*database_);
  // Messages go first, because the subquery finds them through the conversation rows; the other
  // way round it would match nothing and leave them without a conversation.
  sql::Statement messages(*database_,
                          "DELETE FROM message WHERE conversation IN "
                          "(SELECT id FROM conversation WHERE touched < ?1)");
  messages.Bind(1, static_cast<std::int64_t>(cutoff)).Run();
  sql::Statement conversations(*database_, "DELETE FROM conversation WHERE touched < ?1");
  conversations.Bind(1, static_cast<std::int64_t>(cutoff)).Run();
  transaction.Commit();
}

// The file and its -wal (which may hold the last commits) keep their pair of names, so that the
// moved file still opens with everything in it; the -shm is only an index of the -wal.
void ChatHistory::Store::MoveAside(const std::string& why) {
  database_.reset();
  std::filesystem::path aside = WithSuffix(file_, ".corrupt-" + Stamp(Now()));
  std::error_code ignored;
  // Counts up until a name is free: the plain stamp, then "-2", "-3" and so on. If exists itself
  // fails it returns false, which ends the loop.
  for (int n = 2; std::filesystem::exists(aside, ignored); ++n) {
    aside = WithSuffix(file_, ".corrupt-" + Stamp(Now()) + "-" + std::to_string(n));
  }
  std::error_code moved;
  std::filesystem::rename(file_, aside, moved);
  // The -wal has not been touched yet, so a file that cannot be moved keeps its last commits
  // beside it.
  if (moved) {
    Log("chat history " + file_.string() + " cannot be read (" + why +
        ") nor moved aside: " + moved.message());
    return;
  }
  // Left behind, the old -wal would lie beside the fresh file under the name SQLite looks for.
  // Often there is none, and that error does not matter.
  std::filesystem::rename(WithSuffix(file_, "-wal"), WithSuffix(aside, "-wal"), ignored);
  std::filesystem::remove(WithSuffix(file_, "-shm"), ignored);
  Log("chat history " + file_.string() + " cannot be read (" + why + "); moved to " +
      aside.string());
}

// Call it only with database_ null, as Open and Load do. Files that do not exist are no error.
void ChatHistory::Store::DeleteFiles() {
  std::error_code ignored;
  for (const char* suffix : {"", "-wal", "-shm"}) {
    std::filesystem::remove(WithSuffix(file_, suffix), ignored);
  }
}

// Called from catch blocks, where the statements and transaction of the try block are already
// destroyed, so MoveAside can close the connection. After that database_ is null and later jobs
// return early.
void ChatHistory::Store::Failed(const sql::SqliteError& error, const char* during) {
  using Kind = sql::SqliteError::Kind;
  if (error.What() == Kind::Corrupt) {
    MoveAside(error.what());
    return;
  }
  // A reference, so that setting it below marks the right kind: ten writes to a full disk log one
  // line, and a busy lock afterwards still logs its own.
  bool& logged = error.What() == Kind::Full   ? loggedFull_
                 : error.What() == Kind::Busy ? loggedBusy_
                                              : loggedOther_;
  if (logged) return;
  logged = true;
  Log("chat history " + file_.string() + ": " + during + " failed: " + error.what());
}

void ChatHistory::Store::Append(Id id, const std::u16string& otherUserId,
                                const std::u16string& taskId, const Message& message) {
  if (!database_) return;
  try {
    sql::Transaction transaction(*database_);
    // The upsert yields the id whether the conversation is new or known; DO NOTHING would return
    // no row for a known one. It also renews `touched`, from which the retention time counts.
    sql::Statement conversation(*database_,
                                "INSERT INTO conversation(other_user, task, touched) "
                                "VALUES(?1, ?2, ?3) ON CONFLICT(other_user, task) "
                                "DO UPDATE SET touched = excluded.touched RETURNING id");
    conversation.Bind(1, WideToUtf8(otherUserId))
        .Bind(2, WideToUtf8(taskId))
        .Bind(3, static_cast<std::int64_t>(Now()));
    conversation.Step();
    // Read while the statement stands on its row, before Run takes it to the end.
    const std::int64_t conversationId = conversation.Integer(0);
    conversation.Run();
    sql::Statement insert(*database_,
                          "INSERT INTO message(conversation, own, time, content, failed) "
                          "VALUES(?1, ?2, ?3, ?4, ?5)");
    insert.Bind(1, conversationId)
        .Bind(2, std::int64_t{message.own})
        .Bind(3, WideToUtf8(message.time))
        .Bind(4, WideToUtf8(message.content))
        .Bind(5, std::int64_t{message.failed})
        .Run();
    // Taken right after the insert, since another insert on this connection would replace it.
    const std::int64_t row = database_->LastInsertId();
    transaction.Commit();
    // Only after the commit, so that no Id points to a row that was never kept.
    rowOf_[id] = row;
  } catch (const sql::SqliteError& error) {
    Failed(error, "storing a message");
  }
}

// The Append of this Id was queued earlier and has therefore run already. The entry is erased
// before the update, so a second call for the same Id does nothing.
void ChatHistory::Store::MarkFailed(Id id) {
  auto found = rowOf_.find(id);
  if (!database_ || found == rowOf_.end()) return;
  const std::int64_t row = found->second;
  rowOf_.erase(found);
  try {
    sql::Statement mark(*database_, "UPDATE message SET failed = 1 WHERE id = ?1");
    mark.Bind(1, row).Run();
  } catch (const sql::SqliteError& error) {
    Failed(error, "marking a message not sent");
  }
}

std::vector<ChatHistory::Message> ChatHistory::Store::Load(const std::u16string& otherUserId,
                                                           const std::u16string& taskId, int most) {
  std::vector<Message> messages;
  // Keeping turned off while the client runs takes effect with the next window that opens; turned
  // on again, it takes effect at the next start.
  if (database_ && !KeepSetting(ReadSettings())) {
    database_.reset();
    // The rows are gone with the file, so a later MarkFailed must not find them.
    rowOf_.clear();
    DeleteFiles();
  }
  if (!database_) return messages;
  try {
    // Descending order lets LIMIT keep the newest, and the reverse below restores reading order:
    // ids 1 to 5 with most = 3 come as 5, 4, 3 and leave as 3, 4, 5. For an unknown conversation
    // the subquery is NULL, which equals nothing, so the result is empty.
    sql::Statement newest(*database_,
                          "SELECT own, time, content, failed FROM message WHERE conversation = "
                          "(SELECT id FROM conversation WHERE other_user = ?1 AND task = ?2) "
                          "ORDER BY id DESC LIMIT ?3");
    newest.Bind(1, WideToUtf8(otherUserId)).Bind(2, WideToUtf8(taskId)).Bind(3, std::int64_t{most});
    while (newest.Step()) {
      messages.push_back({newest.Integer(0) != 0, Utf8ToWide(newest.Text(1)),
                          Utf8ToWide(newest.Text(2)), newest.Integer(3) != 0});
    }
  } catch (const sql::SqliteError& error) {
    Failed(error, "reading a conversation");
    // Drops the rows read so far rather than showing a conversation with a gap.
    return {};
  }
  std::reverse(messages.begin(), messages.end());
  return messages;
}

std::filesystem::path ChatHistory::FileFor(const std::filesystem::path& folder,
                                           std::u16string_view memberId, std::string_view apiBase) {
  std::string key = WideToUtf8(memberId);
  // Keeps the two parts apart: without it "ab" + "c" and "a" + "bc" would share a file.
  key += '\n';
  key += apiBase;
  char name[40];
  std::snprintf(name, sizeof name, "chat-%016llx.db", static_cast<unsigned long long>(Fnv1a(key)));
  return folder / name;
}

std::shared_ptr<ChatHistory> ChatHistory::ForMember(const std::filesystem::path& folder,
                                                    std::u16string_view memberId,
                                                    std::string_view apiBase) {
  static std::mutex lock;
  // Weak, so the map keeps no store open. Once the last holder lets go, lock() gives null and the
  // next caller gets a new store in the same entry.
  static std::map<std::filesystem::path, std::weak_ptr<ChatHistory>> open;
  const std::filesystem::path file = FileFor(folder, memberId, apiBase);
  std::lock_guard guard(lock);
  std::shared_ptr<ChatHistory> store = open[file].lock();
  if (!store) {
    store = std::make_shared<ChatHistory>(file);
    open[file] = store;
  }
  return store;
}

ChatHistory::ChatHistory(std::filesystem::path file) : ChatHistory(std::move(file), Options()) {}

ChatHistory::ChatHistory(std::filesystem::path file, Options options)
    : queue_(std::make_shared<Queue>()) {
  auto store = std::make_shared<Store>(std::move(file), std::move(options));
  ui::StartWorker([queue = queue_, store] { Work(queue, store); });
}

// Does not wait for the worker, so callbacks passed to Load or AfterQueued may still run after
// this returns. Setting closing under the lock keeps the worker from missing it between its check
// and its wait.
ChatHistory::~ChatHistory() {
  std::lock_guard guard(queue_->lock);
  queue_->closing = true;
  queue_->wake.notify_one();
}

void ChatHistory::Work(const std::shared_ptr<Queue>& queue, const std::shared_ptr<Store>& store) {
  store->Open();
  for (;;) {
    std::function<void(Store&)> job;
    {
      std::unique_lock guard(queue->lock);
      queue->wake.wait(guard, [&] { return queue->closing || !queue->jobs.empty(); });
      // Woken with no jobs means closing. With three jobs left at closing, all three run before
      // this returns and the worker gives up its Store.
      if (queue->jobs.empty()) return;
      job = std::move(queue->jobs.front());
      queue->jobs.pop_front();
    }
    // Runs outside the lock, so Enqueue never waits for a job's disk access.
    job(*store);
  }
}

void ChatHistory::Enqueue(std::function<void(Store&)> job) {
  std::lock_guard guard(queue_->lock);
  queue_->jobs.push_back(std::move(job));
  queue_->wake.notify_one();
}

ChatHistory::Id ChatHistory::Append(std::u16string_view otherUserId, std::u16string_view taskId,
                                    Message message) {
  // Numbered here, before the row exists, so the caller gets its Id at once. nextId_ has no lock,
  // hence the one calling thread. Numbers start at 1, so 0 names no message.
  const Id id = nextId_++;
  // The views are copied into strings, because the job runs when the caller's text may be gone.
  Enqueue([id, otherUserId = std::u16string(otherUserId), taskId = std::u16string(taskId),
           message = std::move(message)](Store& store) {
    store.Append(id, otherUserId, taskId, message);
  });
  return id;
}

void ChatHistory::MarkFailed(Id id) {
  Enqueue([id](Store& store) { store.MarkFailed(id); });
}

void ChatHistory::Load(std::u16string_view otherUserId, std::u16string_view taskId, int most,
                       std::function<void(std::vector<Message>)> loaded) {
  Enqueue([otherUserId = std::u16string(otherUserId), taskId = std::u16string(taskId), most,
           loaded = std::move(loaded)](Store& store) {
    loaded(store.Load(otherUserId, taskId, most));
  });
}

void ChatHistory::AfterQueued(std::function<void()> done) {
  Enqueue([done = std::move(done)](Store&) { done(); });
}

}  // namespace korvana
