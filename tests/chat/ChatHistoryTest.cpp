// The member's stored conversations on their own, on files in a test folder: what is kept across
// a restart, the bound on what is shown, the settings, retention, and the faults of the disk and
// of other clients.

#include "chat/ChatHistory.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/settings/Settings.h"
#include "platform/ui/Worker.h"
#include "tests/fixtures/TempFolders.h"

namespace korvana::test {
namespace {

using Message = ChatHistory::Message;

// What the store logged, from its worker.
class LogLines {
 public:
  void Add(const std::string& line) {
    std::lock_guard guard(lock_);
    lines_.push_back(line);
  }
  std::vector<std::string> Lines() const {
    std::lock_guard guard(lock_);
    return lines_;
  }

 private:
  mutable std::mutex lock_;
  std::vector<std::string> lines_;
};

class ChatHistoryTest : public ::testing::Test {
 protected:
  std::unique_ptr<ChatHistory> OpenStore() {
    ChatHistory::Options options;
    options.settingsFile = settingsFile_.string();
    options.now = [now = now_] { return now->load(); };
    options.log = [log = log_](const std::string& line) { log->Add(line); };
    options.maxPageCount = maxPageCount_;
    return std::make_unique<ChatHistory>(file_, options);
  }

  // Waits until the store's worker has run everything queued so far.
  static void Flush(ChatHistory& store) {
    std::promise<void> done;
    store.AfterQueued([&done] { done.set_value(); });
    done.get_future().wait();
  }

  // Closes the store once its writes are done, as a client that ends, and waits until its
  // worker has closed the file (no other worker runs in these tests).
  static void Close(std::unique_ptr<ChatHistory>& store) {
    Flush(*store);
    store.reset();
    while (ui::RunningWorkers() > 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }

  static std::vector<Message> Load(ChatHistory& store, std::u16string_view otherUserId,
                                   std::u16string_view taskId, int most = ChatHistory::kShownMost) {
    std::promise<std::vector<Message>> loaded;
    store.Load(otherUserId, taskId, most,
               [&loaded](std::vector<Message> messages) { loaded.set_value(std::move(messages)); });
    return loaded.get_future().get();
  }

  void SetSetting(std::string_view key, std::u16string_view value) {
    sys::Settings(settingsFile_.string()).SetString(key, value);
  }

  static std::filesystem::path With(const std::filesystem::path& file, const char* suffix) {
    std::filesystem::path named = file;
    named += suffix;
    return named;
  }

  std::vector<std::filesystem::path> MovedAside() const {
    std::vector<std::filesystem::path> moved;
    for (const auto& entry : std::filesystem::directory_iterator(folder_.Path())) {
      const std::string name = entry.path().filename().string();
      if (name.find(".corrupt-") != std::string::npos && !name.ends_with("-wal")) {
        moved.push_back(entry.path());
      }
    }
    return moved;
  }

  TempFolder folder_{"history"};
  std::filesystem::path file_ = ChatHistory::FileFor(folder_.Path(), u"5", "http://127.0.0.1:9501");
  std::filesystem::path settingsFile_ = folder_.Path() / "korvana.conf";
  // Read by the stores' workers.
  std::shared_ptr<std::atomic<std::time_t>> now_ =
      std::make_shared<std::atomic<std::time_t>>(1'800'000'000);
  std::int64_t maxPageCount_ = 0;
  std::shared_ptr<LogLines> log_ = std::make_shared<LogLines>();
};

// Texts that a careless encoding or a format string would change.
const std::vector<Message> kAwkwardTexts = {
    {false, u"2026-05-01 10:00:00", u"a&b=c?d#e", false},
    {true, u"2026-05-01 10:00:05", u"100% %s %n %25", false},
    {false, u"2026-05-01 10:00:09", u"第一行\n第二行\r\n第三行", false},
    {true, u"2026-05-01 10:01:00", u"  空格 ' \" ; DROP TABLE message; -- 😀", false},
    {true, u"2026-05-01 10:02:00", u"", false},
};

TEST_F(ChatHistoryTest, KeepsTextsMarksAndOrderAcrossARestart) {
  auto store = OpenStore();
  std::vector<ChatHistory::Id> ids;
  for (const Message& message : kAwkwardTexts) ids.push_back(store->Append(u"7", u"9", message));
  store->MarkFailed(ids[3]);
  Close(store);

  auto restarted = OpenStore();
  std::vector<Message> expected = kAwkwardTexts;
  expected[3].failed = true;
  EXPECT_EQ(Load(*restarted, u"7", u"9"), expected);
}

TEST_F(ChatHistoryTest, FilesArePrivateAndNamedWithoutTheAccount) {
  const mode_t saved = ::umask(0);  // the widest the process could ask for
  auto store = OpenStore();
  store->Append(u"7", u"9", kAwkwardTexts[0]);
  Flush(*store);
  ::umask(saved);
  for (const char* suffix : {"", "-wal", "-shm"}) {
    struct stat info {};
    ASSERT_EQ(::stat(With(file_, suffix).c_str(), &info), 0) << suffix;
    EXPECT_EQ(info.st_mode & 0777, 0600u) << suffix;
  }

  // One file per member and service; the name gives away neither.
  const std::string name = file_.filename().string();
  EXPECT_EQ(name.find("13800138001"), std::string::npos);
  EXPECT_NE(ChatHistory::FileFor(folder_.Path(), u"6", "http://127.0.0.1:9501"), file_);
  EXPECT_NE(ChatHistory::FileFor(folder_.Path(), u"5", "http://127.0.0.1:9601"), file_);
  EXPECT_EQ(ChatHistory::FileFor(folder_.Path(), u"5", "http://127.0.0.1:9501"), file_);
}

TEST_F(ChatHistoryTest, ShowsTheNewest500OldestFirst) {
  auto store = OpenStore();
  for (int i = 0; i < ChatHistory::kShownMost + 5; ++i) {
    store->Append(u"7", u"9",
                  {i % 2 == 0, u"t",
                   u"m" + std::u16string(1, char16_t(u'0' + i % 10)) + u"#" +
                       std::u16string(1, char16_t(i))});
  }
  std::vector<Message> shown = Load(*store, u"7", u"9");
  ASSERT_EQ(shown.size(), static_cast<std::size_t>(ChatHistory::kShownMost));
  // Message 5 is the oldest shown, message 504 the newest.
  EXPECT_EQ(shown.front().content.back(), char16_t(5));
  EXPECT_EQ(shown.back().content.back(), char16_t(ChatHistory::kShownMost + 4));
  EXPECT_FALSE(shown.front().own);
  EXPECT_TRUE(shown.back().own);
}

TEST_F(ChatHistoryTest, ConversationsAreKeptApartByOtherMemberAndTask) {
  auto store = OpenStore();
  store->Append(u"7", u"9", {false, u"t1", u"about 9"});
  store->Append(u"7", u"10", {false, u"t2", u"about 10"});
  store->Append(u"8", u"9", {true, u"t3", u"to 8"});
  EXPECT_EQ(Load(*store, u"7", u"9"), (std::vector<Message>{{false, u"t1", u"about 9"}}));
  EXPECT_EQ(Load(*store, u"7", u"10"), (std::vector<Message>{{false, u"t2", u"about 10"}}));
  EXPECT_EQ(Load(*store, u"8", u"9"), (std::vector<Message>{{true, u"t3", u"to 8"}}));
  EXPECT_TRUE(Load(*store, u"8", u"10").empty());
}

TEST_F(ChatHistoryTest, TurnedOffDeletesWhatIsStoredAndKeepsNothing) {
  auto store = OpenStore();
  store->Append(u"7", u"9", kAwkwardTexts[0]);
  Close(store);
  ASSERT_TRUE(std::filesystem::exists(file_));

  SetSetting("chat/keep_history", u"false");
  auto off = OpenStore();
  EXPECT_TRUE(Load(*off, u"7", u"9").empty());
  off->Append(u"7", u"9", kAwkwardTexts[1]);
  Close(off);
  for (const char* suffix : {"", "-wal", "-shm"}) {
    EXPECT_FALSE(std::filesystem::exists(With(file_, suffix))) << suffix;
  }

  // On again, it starts empty: what was deleted stays deleted.
  SetSetting("chat/keep_history", u"true");
  auto on = OpenStore();
  EXPECT_TRUE(Load(*on, u"7", u"9").empty());
  on->Append(u"7", u"9", kAwkwardTexts[2]);
  EXPECT_EQ(Load(*on, u"7", u"9"), std::vector<Message>{kAwkwardTexts[2]});

  // Turned off while a client runs: the next conversation that opens finds nothing, and nothing
  // more is written.
  SetSetting("chat/keep_history", u"off");
  EXPECT_TRUE(Load(*on, u"7", u"10").empty());
  on->Append(u"7", u"9", kAwkwardTexts[3]);
  Close(on);
  EXPECT_FALSE(std::filesystem::exists(file_));
}

// A conversation without a new message for longer than the setting goes when the store opens;
// one that had a message within it stays whole, its old messages included.
TEST_F(ChatHistoryTest, ForgetsConversationsUntouchedLongerThanTheRetention) {
  constexpr std::time_t kDay = 24 * 60 * 60;
  SetSetting("chat/history_days", u"30");
  auto store = OpenStore();
  store->Append(u"7", u"9", {false, u"t1", u"old"});
  store->Append(u"7", u"10", {false, u"t1", u"old but answered"});
  Close(store);
  *now_ += 20 * kDay;
  store = OpenStore();
  store->Append(u"7", u"10", {true, u"t2", u"answer"});
  Close(store);

  *now_ += 15 * kDay;  // 35 days after the first messages, 15 after the answer
  store = OpenStore();
  EXPECT_TRUE(Load(*store, u"7", u"9").empty());
  EXPECT_EQ(Load(*store, u"7", u"10").size(), 2u);
  Close(store);

  SetSetting("chat/history_days", u"0");  // kept for ever
  *now_ += 1000 * kDay;
  store = OpenStore();
  EXPECT_EQ(Load(*store, u"7", u"10").size(), 2u);
}

// A file that is no database, and one whose pages were damaged: the chat goes on with a fresh
// file, the old one is moved aside unchanged, and the log names both.
class ChatHistoryCorrupt : public ChatHistoryTest,
                           public ::testing::WithParamInterface<const char*> {
 protected:
  void Damage() {
    if (std::string_view(GetParam()) == "not_a_database") {
      std::ofstream(file_, std::ios::binary) << "this is no database, only text\n";
      return;
    }
    auto store = OpenStore();
    for (int i = 0; i < 200; ++i) store->Append(u"7", u"9", {false, u"t", u"message"});
    Close(store);
    ASSERT_GT(std::filesystem::file_size(file_), 3 * 4096u);
    std::fstream file(file_, std::ios::binary | std::ios::in | std::ios::out);
    file.seekp(2 * 4096);
    file << std::string(4096, '\xA5');
  }
};

TEST_P(ChatHistoryCorrupt, IsMovedAsideAndTheChatGoesOn) {
  Damage();
  std::ifstream before(file_, std::ios::binary);
  const std::string damaged{std::istreambuf_iterator<char>(before), {}};

  auto store = OpenStore();
  EXPECT_TRUE(Load(*store, u"7", u"9").empty());
  store->Append(u"7", u"9", kAwkwardTexts[2]);
  EXPECT_EQ(Load(*store, u"7", u"9"), std::vector<Message>{kAwkwardTexts[2]});

  std::vector<std::filesystem::path> moved = MovedAside();
  ASSERT_EQ(moved.size(), 1u);
  std::ifstream after(moved[0], std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(after), {}), damaged);
  std::vector<std::string> log = log_->Lines();
  ASSERT_EQ(log.size(), 1u);
  EXPECT_NE(log[0].find(file_.string()), std::string::npos) << log[0];
  EXPECT_NE(log[0].find(moved[0].string()), std::string::npos) << log[0];
}

INSTANTIATE_TEST_SUITE_P(Files, ChatHistoryCorrupt,
                         ::testing::Values("not_a_database", "damaged_page"));

// No room left (here: the file at its size cap): the writes that do not fit are dropped, the
// failure is logged once, and what was stored before still reads.
TEST_F(ChatHistoryTest, AFullDiskDropsWritesQuietly) {
  maxPageCount_ = 16;
  auto store = OpenStore();
  const std::u16string longText(2000, u'长');
  for (int i = 0; i < 100; ++i) store->Append(u"7", u"9", {true, u"t", longText});
  std::vector<Message> kept = Load(*store, u"7", u"9");
  EXPECT_GT(kept.size(), 0u);
  EXPECT_LT(kept.size(), 100u);
  std::vector<std::string> log = log_->Lines();
  ASSERT_EQ(log.size(), 1u);
  EXPECT_NE(log[0].find("storing a message"), std::string::npos) << log[0];
  for (const Message& message : kept) EXPECT_EQ(message.content, longText);
}

// Two clients of one account on one machine: two stores on one file, writing at the same time.
// Each waits for the other's lock instead of failing, and nothing is lost.
TEST_F(ChatHistoryTest, TwoClientsOfOneAccountBothStore) {
  constexpr int kEach = 300;
  auto first = OpenStore();
  auto second = OpenStore();
  std::thread other([&] {
    for (int i = 0; i < kEach; ++i) second->Append(u"7", u"9", {false, u"t", u"second"});
  });
  for (int i = 0; i < kEach; ++i) first->Append(u"7", u"9", {true, u"t", u"first"});
  other.join();
  Flush(*first);
  Flush(*second);

  std::vector<Message> all = Load(*first, u"7", u"9", 2 * kEach);
  EXPECT_EQ(all.size(), static_cast<std::size_t>(2 * kEach));
  EXPECT_EQ(std::count_if(all.begin(), all.end(), [](const Message& m) { return m.own; }), kEach);
  EXPECT_EQ(log_->Lines(), std::vector<std::string>{});
}

}  // namespace
}  // namespace korvana::test
