// Texts with the characters the form escaping touches or leaves alone must come back from the
// service exactly as the member typed them.

#include <gtest/gtest.h>

#include <vector>

#include "net/AnswerReaders.h"
#include "net/TextHelpers.h"
#include "tests/service/ServiceFixture.h"

namespace korvana::service::test {
namespace {

// Each text carries characters that a form body treats specially or that are easily lost at the
// edges. For example, "%3d already escaped" must not come back as "= already escaped", and "1 + 1"
// must keep both its plus and its spaces. The chat test also relies on the order of this array.
const std::u16string kTexts[] = {
    u"%",
    u"100%",
    u"%3d already escaped",
    u"a=b&c",
    u"what?",
    u"#1",
    u"1 + 1",
    u"+",
    u"  leading and trailing spaces  ",
    u"line one\nline two",
    u"windows\r\nline end",
    u"中文需求：请在 3 天内发货。",
    u"表情 \U0001F600 与 \U0001F69A 送达",  // four bytes of UTF-8, a surrogate pair in UTF-16
    u"all: % & = ? # + \n 中 <tag> \"quoted\" 'single' \t tab",
};

class RoundTripTest : public ServiceFixture {
 protected:
  // A skip or failure in the base only returns from the base's own SetUp, so it has to be checked
  // here before a service is started and members are signed up on it.
  void SetUp() override {
    ServiceFixture::SetUp();
    if (IsSkipped() || HasFailure()) return;
    StartService();
    sender = NewMember(u"13800000001");
    receiver = NewMember(u"13800000002");
  }
  TestMember sender, receiver;
};

TEST_P(RoundTripTest, PublishTaskKeepsPriceAndNote) {
  for (const std::u16string& text : kTexts) {
    const std::u16string id = Publish(sender, text, text);
    const auto task = ReadTask(Answer(api::GetTask(api, id)));
    ASSERT_TRUE(task);
    EXPECT_EQ(task->note, text) << WideToUtf8(text);
    EXPECT_EQ(task->price, text) << WideToUtf8(text);
  }
}

TEST_P(RoundTripTest, EditTaskItemKeepsPriceAndNote) {
  const std::u16string task = Publish(sender, u"1", u"plain");
  ASSERT_EQ(Status(api::AddTaskItem(api, receiver.token, task)), 200);
  const auto items = ReadTaskItemList(Answer(api::ListTaskItems(api, receiver.token, 0)));
  ASSERT_TRUE(items && items->size() == 1);
  const std::u16string item = items->front().id;
  // The same item is overwritten in every round, so a match also shows that the previous text was
  // replaced and that editing added no second item.
  for (const std::u16string& text : kTexts) {
    EXPECT_EQ(Status(api::EditTaskItem(api, receiver.token, item, text, text)), 200);
    const auto edited = ReadTaskItemList(Answer(api::ListTaskItems(api, receiver.token, 0)));
    ASSERT_TRUE(edited && edited->size() == 1);
    EXPECT_EQ(edited->front().note, text) << WideToUtf8(text);
    EXPECT_EQ(edited->front().price, text) << WideToUtf8(text);
  }
}

TEST_P(RoundTripTest, SendChatKeepsTheContent) {
  const std::u16string task = Publish(receiver, u"1", u"plain");
  for (const std::u16string& text : kTexts) {
    EXPECT_EQ(Status(api::SendChat(api, sender.token, text, receiver.id, task)), 200);
  }
  // All messages are read in one go, so they must come back complete and in the order sent. The
  // size check also keeps the indexing below within bounds.
  const auto messages = ReadChatMessageList(Answer(api::GetMessages(api, receiver.token)));
  ASSERT_TRUE(messages);
  ASSERT_EQ(messages->size(), std::size(kTexts));
  for (std::size_t i = 0; i < std::size(kTexts); ++i) {
    EXPECT_EQ((*messages)[i].content, kTexts[i]) << WideToUtf8(kTexts[i]);
  }
}

TEST_P(RoundTripTest, SignUpAndLogInAgreeOnEveryCharacterOfAPassword) {
  // Every text gets a new account, 13910000000, then 13910000001 and so on, so no sign-up meets a
  // name already taken.
  int next = 10000000;
  for (const std::u16string& text : kTexts) {
    const std::u16string password = u"secret" + text;  // long enough for a new account
    std::string digits = "139";
    digits += std::to_string(next++);
    const std::u16string account = Utf8ToWide(digits);
    EXPECT_EQ(Status(api::SignUp(api, account, password, u"1", u"u")), 200);
    EXPECT_EQ(Status(api::LogIn(api, account, password)), 200) << WideToUtf8(password);
    // Catches a password cut short alike at sign-up and log-in. If "secreta=b&c" were stored as
    // "secreta=b", the log-in above would still pass, but so would this one with "x" added.
    EXPECT_EQ(Status(api::LogIn(api, account, password + u"x")), 403);
  }
}

// Longer than the 8 KiB that some small servers refuse (once form-escaped), and within the
// lengths the service keeps: chat messages and requirement texts can be this long.
TEST_P(RoundTripTest, LongTextsPassWhole) {
  // The piece is 12 UTF-16 units long, so 417 repeats give 5004. Escaped, it takes at least 44
  // bytes (27 for the three Chinese characters, 12 for the four signs, 5 for the spaces), over
  // 18,000 in all.
  std::u16string text;
  while (text.size() < 5000) text += u"长需求 % & = + ";
  const std::u16string id = Publish(sender, u"1", text);
  const auto task = ReadTask(Answer(api::GetTask(api, id)));
  ASSERT_TRUE(task);
  EXPECT_EQ(task->note, text);
  EXPECT_EQ(Status(api::SendChat(api, sender.token, text, receiver.id, id)), 200);
  const auto messages = ReadChatMessageList(Answer(api::GetMessages(api, receiver.token)));
  ASSERT_TRUE(messages && messages->size() == 1);
  EXPECT_EQ(messages->front().content, text);
}

KORVANA_ON_EVERY_ENGINE(RoundTripTest);

}  // namespace
}  // namespace korvana::service::test
