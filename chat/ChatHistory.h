#pragma once

#include <cstdint>
#include <ctime>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace korvana {

// The conversations of one member at one service, kept on disk across runs in a SQLite file of
// the member's data folder.
//
// Every disk access happens on the store's own worker, one job after another in the order they
// were queued, so that messages are stored in the order of their rows and the user-interface
// thread never waits for the disk or for another client's lock. Faults never reach the chat:
//   - A file that is no database, or is damaged or unreadable, is moved aside (name.corrupt-<time>,
//     its -wal beside it) and said so in the log; a fresh file takes its place.
//   - A write that fails (a full disk, a lock held too long by another client) is dropped and
//     logged once per kind of failure.
// The settings, read when the store opens: chat/keep_history (default on; off deletes the file
// and keeps nothing, also when turned off while the store is open, by the next Load) and
// chat/history_days (default 180; conversations without a new message for
// that long are deleted; 0 keeps them for ever).
class ChatHistory {
 public:
  // The newest this many messages of a conversation are shown when its window opens.
  static constexpr int kShownMost = 500;

  struct Message {
    bool own = false;  // sent by the member; else received
    std::u16string time;
    std::u16string content;
    bool failed = false;  // the service did not take it

    friend bool operator==(const Message&, const Message&) = default;
  };

  struct Options {
    std::string settingsFile;                     // empty: the program's settings file
    std::function<std::time_t()> now;             // empty: the clock
    std::function<void(const std::string&)> log;  // any thread; empty: standard error
    std::int64_t maxPageCount = 0;                // > 0: a cap on the file's size (tests)
  };

  // Names a stored message for MarkFailed.
  using Id = std::uint64_t;

  // The file of a member at a service: named after a hash of the member's id and the service's
  // address, so that neither the account name nor the address shows in the folder.
  static std::filesystem::path FileFor(const std::filesystem::path& folder,
                                       std::u16string_view memberId, std::string_view apiBase);
  // The store of that file, shared by every chat window that asks while one holds it.
  // User-interface thread.
  static std::shared_ptr<ChatHistory> ForMember(const std::filesystem::path& folder,
                                                std::u16string_view memberId,
                                                std::string_view apiBase);

  // Starts the worker, which opens the file; nothing waits for it here.
  explicit ChatHistory(std::filesystem::path file);
  ChatHistory(std::filesystem::path file, Options options);
  // Jobs already queued still run; the worker then closes the file and ends.
  ~ChatHistory();
  ChatHistory(const ChatHistory&) = delete;
  ChatHistory& operator=(const ChatHistory&) = delete;

  // The calls below queue a job and return at once. Call them from one thread.

  // Stores a message at the end of the conversation with the other member about the task.
  Id Append(std::u16string_view otherUserId, std::u16string_view taskId, Message message);
  void MarkFailed(Id id);
  // The conversation's newest `most` messages, oldest first, are handed to `loaded` on the
  // worker; none where nothing is stored or the store cannot be read.
  void Load(std::u16string_view otherUserId, std::u16string_view taskId, int most,
            std::function<void(std::vector<Message>)> loaded);
  // Runs `done` on the worker once every job queued before it has run.
  void AfterQueued(std::function<void()> done);

 private:
  struct Queue;
  class Store;
  static void Work(const std::shared_ptr<Queue>& queue, const std::shared_ptr<Store>& store);
  void Enqueue(std::function<void(Store&)> job);

  std::shared_ptr<Queue> queue_;
  Id nextId_ = 1;
};

}  // namespace korvana
