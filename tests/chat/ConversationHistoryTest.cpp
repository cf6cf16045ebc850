// Chat windows over the member's stored history: the earlier messages go in above the rows of
// this run, also above a row that arrived while they were read, and what the window shows is
// stored as it is shown.

#include "chat/ConversationHistory.h"

#include <atomic>
#include <future>
#include <memory>

#include "chat/CDlgChatBox.h"
#include "chat/ChatHistory.h"
#include "platform/ui/grid/ReportGrid.h"
#include "res/CDlgChatBoxTemplate.h"
#include "tests/chat/ChatTestSupport.h"

namespace korvana::test {
namespace {

using CDlgChatBoxIds::kMessageGrid;
using Message = ChatHistory::Message;

// Holds a store's worker until released (at the latest when the test ends, so that the worker
// never outlives it).
class Gate {
 public:
  explicit Gate(ChatHistory& store) {
    store.AfterQueued([opened = opened_] { opened->get_future().wait(); });
  }
  ~Gate() { Open(); }
  void Open() {
    if (!done_) opened_->set_value();
    done_ = true;
  }

 private:
  std::shared_ptr<std::promise<void>> opened_ = std::make_shared<std::promise<void>>();
  bool done_ = false;
};

// Waits until the store's worker has run everything queued so far. The event loop runs
// meanwhile: a load that the worker hands to a window waits for the window's handler.
[[nodiscard]] bool Flush(ChatHistory& store) {
  auto done = std::make_shared<std::atomic<bool>>(false);
  store.AfterQueued([done] { *done = true; });
  return WaitFor([&] { return done->load(); });
}

std::vector<Message> Load(ChatHistory& store, std::u16string_view otherUserId,
                          std::u16string_view taskId) {
  std::promise<std::vector<Message>> loaded;
  store.Load(otherUserId, taskId, ChatHistory::kShownMost,
             [&loaded](std::vector<Message> messages) { loaded.set_value(std::move(messages)); });
  return loaded.get_future().get();
}

// Member 5 talks with member 7 about tasks 9 and 10 on the scripted server, which refuses
// every request: the details stay empty and every send fails.
class ConversationHistoryTest : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    boxes_.emplace();
    savedFolder_ = Session::Instance().DataFolder();
    Session::Instance().SetDataFolder(folder_.Path().u16string());
    server_ = &KeptServer();
    server_->SetDefaultReply(ScriptedReply::Status(404));
    UseService(server_->BaseUrl(), server_->BaseUrl());
    Session::Instance().SetLogin("tok", u"5", u"13800138001");
  }
  void TearDown() override {
    Session::Instance().SetDataFolder(savedFolder_);
    ShellTest::TearDown();
  }

  // What an earlier run stored.
  void Seed(std::u16string_view taskId, const std::vector<Message>& messages) {
    ChatHistory earlier(ChatHistory::FileFor(folder_.Path(), u"5", server_->BaseUrl()));
    for (const Message& message : messages) earlier.Append(u"7", taskId, message);
    ASSERT_TRUE(Flush(earlier));
  }

  std::shared_ptr<ChatHistory> SharedStore() {
    return ChatHistory::ForMember(folder_.Path(), u"5", server_->BaseUrl());
  }

  TempFolder folder_{"conversations"};
  std::u16string savedFolder_;
  ScriptedHttpServer* server_ = nullptr;
  std::optional<MessageBoxes> boxes_;
};

const std::vector<Message> kEarlier = {
    {false, u"2026-05-01 10:00:00", u"早", false},
    {true, u"2026-05-01 10:00:05", u"晚", true},
    {false, u"2026-05-01 10:00:09", u"你好\n&%", false},
};

std::u16string Shown(const Message& message) { return message.time + u"\n" + message.content; }

TEST_F(ConversationHistoryTest, EarlierMessagesGoAboveARowThatArrivedWhileTheyWereRead) {
  Seed(u"9", kEarlier);
  std::shared_ptr<ChatHistory> store = SharedStore();
  Gate gate(*store);
  CDlgChatBox& window = OpenChatWindow(u"7", u"13912345678", u"9");
  window.AppendReceived(u"2026-06-01 09:00:00", u"新消息");
  ui::ReportGrid& grid = window.Grid(kMessageGrid);
  ASSERT_EQ(grid.RowCount(), 1);
  gate.Open();
  ASSERT_TRUE(WaitFor([&] { return grid.RowCount() == 5; }));

  const std::u16string notSent(CDlgChatBox::kNotSentMark);
  EXPECT_EQ(RowTexts(window),
            (std::vector<std::u16string>{
                Shown(kEarlier[0]), Shown(kEarlier[1]) + notSent, Shown(kEarlier[2]),
                std::u16string(ConversationHistory::kSeparator), u"2026-06-01 09:00:00\n新消息"}));
  EXPECT_EQ(grid.Item(0, 0)->align, ui::GridAlign::Left);
  EXPECT_EQ(grid.Item(1, 0)->align, ui::GridAlign::Right);
  EXPECT_EQ(grid.Item(1, 0)->textColor, CDlgChatBox::kNotSentColor);
  EXPECT_EQ(grid.Item(2, 0)->textColor, std::nullopt);
  EXPECT_EQ(grid.Item(3, 0)->align, ui::GridAlign::Center);

  // A send that fails now marks its own row, however far the earlier rows moved it.
  ASSERT_TRUE(SendAndWait(window, QStringLiteral("再试")));
  ASSERT_EQ(grid.RowCount(), 6);
  EXPECT_TRUE(grid.ItemText(5, 0).ends_with(u"\n再试" + notSent));
  EXPECT_EQ(grid.ItemText(4, 0), u"2026-06-01 09:00:00\n新消息");
  EXPECT_EQ(grid.ItemText(2, 0), Shown(kEarlier[2]));

  // Stored in the order of the rows, the failed mark with it.
  ASSERT_TRUE(Flush(*store));
  std::vector<Message> stored = Load(*store, u"7", u"9");
  ASSERT_EQ(stored.size(), 5u);
  EXPECT_EQ(std::vector<Message>(stored.begin(), stored.begin() + 3), kEarlier);
  EXPECT_EQ(stored[3], (Message{false, u"2026-06-01 09:00:00", u"新消息", false}));
  EXPECT_TRUE(stored[4].own);
  EXPECT_EQ(stored[4].content, u"再试");
  EXPECT_TRUE(stored[4].failed);
  EXPECT_EQ(Shown(stored[4]) + notSent, grid.ItemText(5, 0));
}

TEST_F(ConversationHistoryTest, TwoWindowsForTwoTasksShowTheirOwn) {
  Seed(u"9", {kEarlier[0]});
  Seed(u"10", {kEarlier[2], kEarlier[1]});
  CDlgChatBox& nine = OpenChatWindow(u"7", u"13912345678", u"9");
  CDlgChatBox& ten = OpenChatWindow(u"7", u"13912345678", u"10");
  ASSERT_TRUE(WaitFor([&] { return nine.Grid(kMessageGrid).RowCount() == 2; }));
  ASSERT_TRUE(WaitFor([&] { return ten.Grid(kMessageGrid).RowCount() == 3; }));
  const std::u16string separator(ConversationHistory::kSeparator);
  EXPECT_EQ(RowTexts(nine), (std::vector<std::u16string>{Shown(kEarlier[0]), separator}));
  EXPECT_EQ(RowTexts(ten),
            (std::vector<std::u16string>{
                Shown(kEarlier[2]), Shown(kEarlier[1]) + std::u16string(CDlgChatBox::kNotSentMark),
                separator}));
}

// Nothing stored: the window starts as it always did, empty and without a separator.
TEST_F(ConversationHistoryTest, NothingStoredShowsNoSeparator) {
  std::shared_ptr<ChatHistory> store = SharedStore();
  CDlgChatBox& window = OpenChatWindow(u"7", u"13912345678", u"9");
  ASSERT_TRUE(Flush(*store));
  window.AppendReceived(u"2026-06-01 09:00:00", u"第一条");
  EXPECT_EQ(RowTexts(window), std::vector<std::u16string>{u"2026-06-01 09:00:00\n第一条"});
}

}  // namespace
}  // namespace korvana::test
