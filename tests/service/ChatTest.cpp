// Chat messages: sent by the marketplace's rules, stored for the receiver, handed out oldest
// first, exactly once while nothing fails, and again when a poll's answer was lost.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "net/AnswerReaders.h"
#include "net/TextHelpers.h"
#include "service/api/Housekeeping.h"
#include "service/api/TextLimits.h"
#include "tests/service/RawHttp.h"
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
    if (IsSkipped() || HasFailure()) return;
    // The chat quotas have tests of their own; here members send as fast as the tests need.
    settings.chatsPerMinute = settings.chatsPerReceiverPerMinute = 100000;
    StartService();
    publisher = NewMember(u"13800000001");
    buyer = NewMember(u"13800000002");
    task = Publish(publisher, u"99", u"task");
  }

  std::vector<ChatMessageRecord> Messages(const TestMember& member) {
    return ReadChatMessageList(Answer(api::GetMessages(api, member.token)))
        .value_or(std::vector<ChatMessageRecord>{});
  }

  // Polls until messages come (or 20 s pass): while an earlier poll's answer waits for its
  // acknowledgement, the member's next poll finds nothing.
  std::vector<ChatMessageRecord> NextMessages(const TestMember& member) {
    std::vector<ChatMessageRecord> received;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (received.empty() && std::chrono::steady_clock::now() < deadline) {
      received = Messages(member);
      if (received.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return received;
  }

  // Nothing comes again, also once the acknowledgement of the last answer has settled.
  void ExpectNothingMore(const TestMember& member) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
    while (std::chrono::steady_clock::now() < until) {
      const std::vector<ChatMessageRecord> again = Messages(member);
      ASSERT_TRUE(again.empty()) << WideToUtf8(again.front().content) << " came twice";
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }

  TestMember publisher, buyer;
  std::u16string task;
};

TEST_P(ChatTest, AMessageReachesItsReceiverOnceWithEveryField) {
  EXPECT_EQ(Status(api::SendChat(api, buyer.token, u"你好，还在吗？", publisher.id, task)), 200);
  EXPECT_TRUE(Messages(buyer).empty()) << "the sender gets nothing";
  const std::vector<ChatMessageRecord> received = Messages(publisher);
  ASSERT_EQ(received.size(), 1u);
  EXPECT_EQ(received[0].content, u"你好，还在吗？");
  EXPECT_EQ(received[0].senderId, buyer.id);
  EXPECT_EQ(received[0].senderUsername, u"13800000002");
  EXPECT_EQ(received[0].taskId, task);
  EXPECT_EQ(received[0].createTime, FormatTimestamp(Noon()));
  ExpectNothingMore(publisher);
}

TEST_P(ChatTest, MessagesComeOldestFirst) {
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

TEST_P(ChatTest, SendingIsRefusedForUnknownReceiversTasksAndTokens) {
  EXPECT_EQ(Status(api::SendChat(api, buyer.token, u"hi", u"999", task)), 400);
  EXPECT_EQ(Status(api::SendChat(api, buyer.token, u"hi", publisher.id, u"999")), 400);
  EXPECT_EQ(Status(api::SendChat(api, buyer.token, u"hi", u"0", task)), 400);
  EXPECT_EQ(Status(api::SendChat(api, buyer.token, u"hi", u"", task)), 400);
  EXPECT_EQ(Status(api::SendChat(api, buyer.token, u"", publisher.id, task)), 400);
  EXPECT_EQ(Status(api::SendChat(api, "", u"hi", publisher.id, task)), 403);
  EXPECT_EQ(Status(api::GetMessages(api, "")), 403);
  ExpectNothingMore(publisher);
}

TEST_P(ChatTest, SendingFollowsTheMarketplacesRules) {
  const TestMember quiet = NewMember(u"13800000003");
  const TestMember stranger = NewMember(u"13800000004");
  const std::u16string quietTask = Publish(quiet, u"10", u"quiet task");
  OpenStore()->Members().SetChatEnabled(std::stoll(WideToUtf8(quiet.id)), false);
  struct Case {
    const char* what;
    const TestMember& from;
    std::u16string to;
    std::u16string about;
    int status;
  };
  const Case cases[] = {
      {"to oneself", buyer, buyer.id, task, 400},
      {"to the publisher oneself", publisher, publisher.id, task, 400},
      {"to a member who switched chat off", buyer, quiet.id, quietTask, 403},
      {"about a task neither of the two published", buyer, stranger.id, task, 403},
      {"from the publisher about the own task", publisher, buyer.id, task, 200},
      {"to the publisher about the publisher's task", stranger, publisher.id, task, 200},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Status(api::SendChat(api, c.from.token, u"hi", c.to, c.about)), c.status) << c.what;
  }
  EXPECT_TRUE(Messages(quiet).empty());
  EXPECT_EQ(Messages(publisher).size(), 1u);
  EXPECT_EQ(Messages(buyer).size(), 1u);
}

TEST_P(ChatTest, AMessageLongerThanTheLimitIsRefused) {
  const std::u16string longest(TextLimits::kChatMessage, u'a');
  EXPECT_EQ(Status(api::SendChat(api, buyer.token, longest + u"a", publisher.id, task)), 400);
  EXPECT_EQ(Status(api::SendChat(api, buyer.token, longest, publisher.id, task)), 200);
  const std::vector<ChatMessageRecord> received = Messages(publisher);
  ASSERT_EQ(received.size(), 1u);
  EXPECT_EQ(received[0].content, longest);
}

// A poll whose connection is gone before its answer arrives loses nothing: the message comes
// with the next poll.
TEST_P(ChatTest, APollerThatHangsUpUnreadGetsTheMessageNextTime) {
  EXPECT_EQ(Status(api::SendChat(api, buyer.token, u"不要丢", publisher.id, task)), 200);
  Socket socket = RawHttp::Connect(apiHostPort);
  ASSERT_TRUE(socket.IsOpen());
  RawHttp::SendAndHangUp(
      socket, "GET /get-message?token=" + publisher.token + " HTTP/1.1\r\nHost: t\r\n\r\n");
  // Time for the service to take the dropped poll first, as it would over a real network; the
  // message may come with any later poll, but it must come.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  const std::vector<ChatMessageRecord> received = NextMessages(publisher);
  ASSERT_EQ(received.size(), 1u);
  EXPECT_EQ(received[0].content, u"不要丢");
  ExpectNothingMore(publisher);
}

// Messages that reached the poller but could not be marked delivered (here the database refuses
// the update) are not handed out again: the mark is owed, and the next poll makes it before it
// reads anything. While the database still refuses, that poll fails rather than repeat them.
TEST_P(ChatTest, MessagesWhoseMarkFailedAreNotHandedOutAgain) {
  EXPECT_EQ(Status(api::SendChat(api, buyer.token, u"只一次", publisher.id, task)), 200);
  const auto refuseMarks = [this](bool refuse) {
    ExecuteSql(refuse ? Sql("CREATE TRIGGER refuse_mark BEFORE UPDATE OF delivered ON messages "
                            "BEGIN SELECT RAISE(ABORT, 'refused'); END;",
                            "CREATE FUNCTION refuse() RETURNS trigger LANGUAGE plpgsql AS "
                            "$$BEGIN RAISE EXCEPTION 'refused'; END$$;"
                            "CREATE TRIGGER refuse_mark BEFORE UPDATE OF delivered ON messages "
                            "FOR EACH ROW EXECUTE FUNCTION refuse();")
                      : Sql("DROP TRIGGER refuse_mark;", "DROP TRIGGER refuse_mark ON messages;"));
  };
  refuseMarks(true);
  const std::vector<ChatMessageRecord> first = Messages(publisher);
  ASSERT_EQ(first.size(), 1u);
  // Until its acknowledgement is handled the poll's claim answers nothing; after it, the owed
  // mark is tried first and refused again.
  std::string answer;
  int status = 200;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (status == 200 && std::chrono::steady_clock::now() < deadline) {
    status = Call(api::GetMessages(api, publisher.token), answer);
    if (status != 200) break;
    const auto again = ReadChatMessageList(answer).value_or(std::vector<ChatMessageRecord>{});
    ASSERT_TRUE(again.empty()) << WideToUtf8(again.front().content) << " came twice";
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_EQ(status, 500);

  refuseMarks(false);
  EXPECT_TRUE(Messages(publisher).empty());
  ExpectNothingMore(publisher);
  EXPECT_EQ(QueryColumn("SELECT count(*) FROM messages WHERE delivered = 0"),
            std::vector<std::string>{"0"});
}

TEST_P(ChatTest, APollCarriesABoundedNumberAndTheRestComeNext) {
  StopService();
  settings.messagesPerPoll = 3;
  StartService();
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(Status(api::SendChat(api, buyer.token, Numbered("m", i), publisher.id, task)), 200);
  }
  const std::vector<ChatMessageRecord> first = Messages(publisher);
  ASSERT_EQ(first.size(), 3u);
  EXPECT_EQ(first[0].content, u"m0");
  EXPECT_EQ(first[2].content, u"m2");
  const std::vector<ChatMessageRecord> second = NextMessages(publisher);
  ASSERT_EQ(second.size(), 2u);
  EXPECT_EQ(second[0].content, u"m3");
  EXPECT_EQ(second[1].content, u"m4");
}

// Long messages of characters that escape to five bytes each: a poll hands out those that fit
// its budget, always at least one, and the rest come with the next polls, each once, in order.
TEST_P(ChatTest, APollCarriesABoundedNumberOfBytesAndTheRestComeNext) {
  struct Case {
    std::size_t pollBytes;
    std::vector<std::size_t> polls;
  };
  const std::u16string text(1000, u'&');
  const Case cases[] = {{12000, {2, 2, 1}}, {100, {1, 1, 1, 1, 1}}, {1u << 20, {5}}};
  for (const Case& c : cases) {
    StopService();
    settings.pollBytes = c.pollBytes;
    StartService();
    for (int i = 0; i < 5; ++i) {
      ASSERT_EQ(
          Status(api::SendChat(api, buyer.token, Numbered("m", i) + text, publisher.id, task)),
          200);
    }
    std::vector<std::size_t> polls;
    int next = 0;
    for (std::vector<ChatMessageRecord> got; !(got = NextMessages(publisher)).empty();) {
      polls.push_back(got.size());
      for (const ChatMessageRecord& message : got) {
        EXPECT_EQ(message.content, Numbered("m", next++) + text) << c.pollBytes;
      }
      if (next == 5) break;
    }
    EXPECT_EQ(polls, c.polls) << c.pollBytes;
    ExpectNothingMore(publisher);
  }
}

// Delivered messages are kept for the retention time and then deleted; waiting ones stay.
TEST_P(ChatTest, DeliveredMessagesAreDeletedOnceOlderThanTheRetention) {
  const std::int64_t day = 24 * 60 * 60;
  ASSERT_EQ(Status(api::SendChat(api, buyer.token, u"old, read", publisher.id, task)), 200);
  ASSERT_EQ(Status(api::SendChat(api, publisher.token, u"old, waiting", buyer.id, task)), 200);
  ASSERT_EQ(NextMessages(publisher).size(), 1u);
  ExpectNothingMore(publisher);
  clock.Freeze(Noon() + day);
  ASSERT_EQ(Status(api::SendChat(api, buyer.token, u"younger, read", publisher.id, task)), 200);
  ASSERT_EQ(NextMessages(publisher).size(), 1u);
  ExpectNothingMore(publisher);
  const auto kept = [this] {
    std::string contents;
    for (const std::string& content : QueryColumn("SELECT content FROM messages ORDER BY id")) {
      contents += (contents.empty() ? "" : "|") + content;
    }
    return contents;
  };
  clock.Freeze(Noon() + 90 * day);
  Answer(api::GetOnlineCount(api));
  EXPECT_EQ(kept(), "old, read|old, waiting|younger, read") << "90 days old";
  // Looked at once an hour, by the first request after the hour.
  clock.Freeze(Noon() + 90 * day + Housekeeping::kPeriodSeconds);
  Answer(api::GetOnlineCount(api));
  EXPECT_EQ(kept(), "old, waiting|younger, read");
}

// Three clients logged in as the same member poll at once while two members keep sending:
// every message must come out exactly once between them.
TEST_P(ChatTest, ConcurrentPollersAndSendersGetEachMessageExactlyOnce) {
  constexpr int kPerSender = 40;
  const TestMember secondBuyer = NewMember(u"13800000005");
  const auto anotherLogin = [this] {
    const auto login = ReadLoginAnswer(Answer(api::LogIn(api, publisher.account, u"secret")));
    return TestMember{publisher.account, u"secret", login ? login->token : "", publisher.id};
  };
  const TestMember logins[] = {publisher, anotherLogin(), anotherLogin()};
  std::mutex lock;
  std::map<std::u16string, int> seen;
  std::atomic<int> total{0};
  std::atomic<int> sending{2};
  const auto poll = [&](const TestMember& member) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while ((sending > 0 || total < 2 * kPerSender) && std::chrono::steady_clock::now() < deadline) {
      for (const ChatMessageRecord& message : Messages(member)) {
        std::lock_guard<std::mutex> guard(lock);
        ++seen[message.content];
        ++total;
      }
    }
  };
  const auto send = [&](const TestMember& sender, const std::string& prefix) {
    for (int i = 0; i < kPerSender; ++i) {
      EXPECT_EQ(Status(api::SendChat(api, sender.token, Numbered(prefix, i), publisher.id, task)),
                200);
    }
    --sending;
  };
  std::vector<std::thread> threads;
  for (const TestMember& login : logins) threads.emplace_back(poll, login);
  threads.emplace_back(send, buyer, "a");
  threads.emplace_back(send, secondBuyer, "b");
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(total.load(), 2 * kPerSender);
  EXPECT_EQ(seen.size(), static_cast<std::size_t>(2 * kPerSender));
  for (const auto& [content, count] : seen) EXPECT_EQ(count, 1) << WideToUtf8(content);
  ExpectNothingMore(publisher);
}

// Two messages to one member sent side by side, the older committed last: a poll that read only
// the newer one and marks it delivered once its answer was acknowledged must leave the older one
// waiting.
TEST_P(ChatTest, AnOlderMessageCommittedAfterANewerOneIsNotMarkedWithIt) {
  const auto publisherId = static_cast<std::int64_t>(std::stoll(WideToUtf8(publisher.id)));
  const auto buyerId = static_cast<std::int64_t>(std::stoll(WideToUtf8(buyer.id)));
  const auto taskId = static_cast<std::int64_t>(std::stoll(WideToUtf8(task)));
  const std::unique_ptr<StoreConnection> older = OpenStore();
  const std::unique_ptr<StoreConnection> newer = OpenStore();
  const std::unique_ptr<StoreConnection> poller = OpenStore();
  auto slow = std::make_unique<Transaction>(*older);
  older->Chat().Send(buyerId, publisherId, taskId, "older", Noon());
  std::thread sender([&] { newer->Chat().Send(buyerId, publisherId, taskId, "newer", Noon()); });
  // Time for the newer message to commit first, where the engine lets it.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  const std::vector<StoredMessage> read = poller->Chat().Undelivered(publisherId, 10);
  slow->Commit();
  slow.reset();
  sender.join();
  if (!read.empty()) poller->Chat().MarkDelivered(publisherId, read.back().id);
  std::vector<std::string> handedOut;
  for (const StoredMessage& message : read) handedOut.push_back(message.content);
  for (const StoredMessage& message : poller->Chat().Undelivered(publisherId, 10)) {
    handedOut.push_back(message.content);
  }
  std::sort(handedOut.begin(), handedOut.end());
  EXPECT_EQ(handedOut, (std::vector<std::string>{"newer", "older"}));
}

KORVANA_ON_EVERY_ENGINE(ChatTest);

}  // namespace
}  // namespace korvana::service::test
