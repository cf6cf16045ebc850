// Sign-up, log-in, member records and presence.

#include <gtest/gtest.h>

#include "net/AnswerReaders.h"
#include "net/Http.h"
#include "net/TextHelpers.h"
#include "tests/service/ServiceFixture.h"

namespace korvana::service::test {
namespace {

class MemberTest : public ServiceFixture {
 protected:
  void SetUp() override {
    ServiceFixture::SetUp();
    StartService();
  }
};

TEST_F(MemberTest, SignUpAnswersTheStatusesTheDialogTellsApart) {
  struct Case {
    const char* what;
    std::u16string account, password;
    int status;
  };
  const Case cases[] = {
      {"a new account", u"13800000001", u"pw", 200},
      {"the same account again", u"13800000001", u"other", 409},
      {"an empty account", u"", u"pw", 400},
      {"an empty password", u"13800000002", u"", 400},
      {"another new account", u"13800000002", u"pw", 200},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Status(api::SignUp(api, c.account, c.password, u"1", u"u")), c.status) << c.what;
  }
}

TEST_F(MemberTest, SignUpWithoutTheFieldsIsRefused) {
  EXPECT_EQ(HttpPost(api + "/user", "password=pw&qq=1&shopurl=u"), 400);
  EXPECT_EQ(HttpPost(api + "/user", "username=13800000003&qq=1&shopurl=u"), 400);
  EXPECT_EQ(HttpPost(api + "/user", ""), 400);
}

TEST_F(MemberTest, LogInGivesAFreshTokenAndTheMemberId) {
  const TestMember first = NewMember(u"13800000001");
  const TestMember second = NewMember(u"13800000002");
  EXPECT_EQ(first.token.size(), 64u);
  EXPECT_EQ(first.token.find_first_not_of("0123456789abcdef"), std::string::npos);
  EXPECT_NE(first.id, second.id);
  const auto again = ReadLoginAnswer(Answer(api::LogIn(api, u"13800000001", u"secret")));
  ASSERT_TRUE(again);
  EXPECT_EQ(again->id, first.id);
  EXPECT_NE(again->token, first.token);
}

TEST_F(MemberTest, LogInWithWrongCredentialsIs403) {
  NewMember(u"13800000001", u"right");
  EXPECT_EQ(Status(api::LogIn(api, u"13800000001", u"wrong")), 403);
  EXPECT_EQ(Status(api::LogIn(api, u"13800000001", u"Right")), 403);
  EXPECT_EQ(Status(api::LogIn(api, u"13800000001", u"")), 403);
  EXPECT_EQ(Status(api::LogIn(api, u"13899999999", u"right")), 403);
}

TEST_F(MemberTest, ProfileAndUserCarryTheSignUpFields) {
  const TestMember member =
      NewMember(u"13800000001", u"pw", u"987654321", u"https://shop.example.com/?a=1&b=2");
  const auto profile = ReadMember(Answer(api::GetProfile(api, member.token)));
  ASSERT_TRUE(profile);
  EXPECT_EQ(profile->username, u"13800000001");
  EXPECT_EQ(profile->qqAccount, u"987654321");
  EXPECT_EQ(profile->shopUrl, u"https://shop.example.com/?a=1&b=2");
  const auto user = ReadMember(Answer(api::GetUser(api, member.id)));
  ASSERT_TRUE(user);
  EXPECT_EQ(user->username, profile->username);
  EXPECT_EQ(user->qqAccount, profile->qqAccount);
  EXPECT_EQ(user->shopUrl, profile->shopUrl);
}

TEST_F(MemberTest, UnknownTokensAndIdsAreRefused) {
  NewMember(u"13800000001");
  EXPECT_EQ(Status(api::GetProfile(api, std::string(64, 'a'))), 403);
  EXPECT_EQ(Status(api::GetUser(api, u"999")), 404);
  EXPECT_EQ(Status(api::GetUser(api, u"abc")), 400);
  EXPECT_EQ(Status(api::GetUser(api, u"")), 400);
  EXPECT_EQ(Status(api::UpdateUser(api, "")), 403);
}

TEST_F(MemberTest, OnlineCountsMembersSeenInTheLastMinute) {
  const auto online = [this] {
    return ReadRootText(Answer(api::GetOnlineCount(api))).value_or(u"?");
  };
  const TestMember first = NewMember(u"13800000001");
  const TestMember second = NewMember(u"13800000002");
  EXPECT_EQ(online(), u"0");
  EXPECT_EQ(Status(api::UpdateUser(api, first.token)), 200);
  EXPECT_EQ(online(), u"1");
  clock.Freeze(Noon() + 30);
  EXPECT_EQ(Status(api::UpdateUser(api, second.token)), 200);
  EXPECT_EQ(online(), u"2");
  clock.Freeze(Noon() + 61);
  EXPECT_EQ(online(), u"1");
  clock.Freeze(Noon() + 91);
  EXPECT_EQ(online(), u"0");
}

}  // namespace
}  // namespace korvana::service::test
