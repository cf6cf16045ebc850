// Chat messages: stored for the receiver, handed out oldest first and exactly once.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "net/AnswerReaders.h"
#include "net/TextHelpers.h"
#include "tests/service/ServiceFixture.h"

namespace korvana::service::test {
namespace {

// Appends rather than prepends: GCC 12 warns falsely about "text" + std::string&&.
std::u16string Numbered(std::string prefix, int number) {
  prefix += std::to_string(number);
  return Utf8ToWide(prefix);
}

class ChatTest : public ServiceFixture {
 protected:
  void SetUp() override {
    ServiceFixture::SetUp();
    StartService();
    publisher = NewMember(u"13800000001");
    buyer = NewMember(u"13800000002");
    task = Publish(publisher, u"99", u"task");
  }

  std::vector<ChatMessageRecord> Messages(const TestMember& member) {
    return ReadChatMessageList(Answer(api::GetMessages(api, member.token)))
        .value_or(std::vector<ChatMessageRecord>{});
  }

  TestMember publisher, buyer;
  std::u16string task;
};

TEST_F(ChatTest, AMessageReachesItsReceiverOnceWithEveryField) {
  EXPECT_EQ(Status(api::SendChat(api, buyer.token, u"你好，还在吗？", publisher.id, task)), 200);
  EXPECT_TRUE(Messages(buyer).empty()) << "the sender gets nothing";
  const std::vector<ChatMessageRecord> received = Messages(publisher);
  ASSERT_EQ(received.size(), 1u);
  EXPECT_EQ(received[0].content, u"你好，还在吗？");
  EXPECT_EQ(received[0].senderId, buyer.id);
  EXPECT_EQ(received[0].senderUsername, u"13800000002");
  EXPECT_EQ(received[0].taskId, task);
  EXPECT_EQ(received[0].createTime, FormatTimestamp(Noon()));
  EXPECT_TRUE(Messages(publisher).empty());
}

TEST_F(ChatTest, MessagesComeOldestFirst) {
  for (int i = 0; i < 5; ++i) {
    clock.Freeze(Noon() + i);
    const std::u16string text = Numbered("message ", i);
    EXPECT_EQ(Status(api::SendChat(api, buyer.token, text, publisher.id, task)), 200);
  }
  const std::vector<ChatMessageRecord> received = Messages(publisher);
  ASSERT_EQ(received.size(), 5u);
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(received[i].content, Numbered("message ", i));
    EXPECT_EQ(received[i].createTime, FormatTimestamp(Noon() + i));
  }
}

TEST_F(ChatTest, SendingIsRefusedForUnknownReceiversTasksAndTokens) {
  EXPECT_EQ(Status(api::SendChat(api, buyer.token, u"hi", u"999", task)), 400);
  EXPECT_EQ(Status(api::SendChat(api, buyer.token, u"hi", publisher.id, u"999")), 400);
  EXPECT_EQ(Status(api::SendChat(api, buyer.token, u"hi", u"0", task)), 400);
  EXPECT_EQ(Status(api::SendChat(api, buyer.token, u"hi", u"", task)), 400);
  EXPECT_EQ(Status(api::SendChat(api, buyer.token, u"", publisher.id, task)), 400);
  EXPECT_EQ(Status(api::SendChat(api, "", u"hi", publisher.id, task)), 403);
  EXPECT_EQ(Status(api::GetMessages(api, "")), 403);
  EXPECT_TRUE(Messages(publisher).empty());
}

// Two clients logged in as the same member poll at once while messages keep arriving: every
// message must come out exactly once between them.
TEST_F(ChatTest, TwoPollersOfOneMemberGetEachMessageExactlyOnce) {
  constexpr int kMessages = 60;
  const TestMember secondLogin = [this] {
    const auto login = ReadLoginAnswer(Answer(api::LogIn(api, publisher.account, u"secret")));
    return TestMember{publisher.account, u"secret", login ? login->token : "", publisher.id};
  }();
  std::mutex lock;
  std::map<std::u16string, int> seen;
  std::atomic<int> total{0};
  std::atomic<bool> sending{true};
  const auto poll = [&](const TestMember& member) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while ((sending || total < kMessages) && std::chrono::steady_clock::now() < deadline) {
      for (const ChatMessageRecord& message : Messages(member)) {
        std::lock_guard<std::mutex> guard(lock);
        ++seen[message.content];
        ++total;
      }
      if (total >= kMessages && !sending) break;
    }
  };
  std::thread first(poll, publisher);
  std::thread second(poll, secondLogin);
  for (int i = 0; i < kMessages; ++i) {
    const std::u16string text = Numbered("m", i);
    EXPECT_EQ(Status(api::SendChat(api, buyer.token, text, publisher.id, task)), 200);
  }
  sending = false;
  first.join();
  second.join();
  EXPECT_EQ(total.load(), kMessages);
  EXPECT_EQ(seen.size(), static_cast<std::size_t>(kMessages));
  for (const auto& [content, count] : seen) EXPECT_EQ(count, 1) << WideToUtf8(content);
  EXPECT_TRUE(Messages(publisher).empty());
}

}  // namespace
}  // namespace korvana::service::test
