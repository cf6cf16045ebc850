// Sign-up, log-in, member records and presence.

#include <gtest/gtest.h>

#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "net/AnswerReaders.h"
#include "net/Http.h"
#include "net/TextHelpers.h"
#include "service/api/TextLimits.h"
#include "tests/service/RawHttp.h"
#include "tests/service/ServiceFixture.h"

namespace korvana::service::test {
namespace {

// Runs sign-up, log-in, sessions and presence against a started service and checks its status
// codes, answers and stored records. SetUp starts the service; a test that needs other limits
// stops it, changes the settings and starts it again. Tests about time freeze the clock at Noon()
// plus some seconds instead of sleeping. Ordinary requests go through the api helpers, while
// LogInFrom sends a log-in from a chosen local address, for the rules that tell peers apart.
class MemberTest : public ServiceFixture {
 protected:
  void SetUp() override {
    ServiceFixture::SetUp();
    // A skip or a fatal failure in the base SetUp only leaves that function, so it has to be
    // checked here before a service is started.
    if (IsSkipped() || HasFailure()) return;
    StartService();
  }
  // Other settings a test made beforehand stay in force, apart from the two set here. StopService
  // may already have been called by then, as in the test of parallel guesses.
  void RestartWith(int failuresBeforeLockout) {
    StopService();
    settings.failuresBeforeDelay = 100;  // no delays, only the lockout
    settings.failuresBeforeLockout = failuresBeforeLockout;
    StartService();
  }
  // A log-in from a local address of 127.0.0.0/8, as another peer would send it; the account
  // and the password travel as they are (digits and letters only).
  int LogInFrom(const std::string& address, const std::string& account,
                const std::string& password) {
    Socket socket = RawHttp::Connect(apiHostPort, address);
    // No HTTP status is -1, so a failed connection cannot pass for an answer.
    if (!socket.IsOpen()) return -1;
    // Connection: close makes the server end the connection after its answer, which is what
    // ReadToEnd waits for.
    RawHttp::Send(socket, "GET /user?username=" + account + "&password=" + password +
                              " HTTP/1.1\r\nHost: t\r\nConnection: close\r\n\r\n");
    const int status = RawHttp::StatusOf(RawHttp::ReadToEnd(socket));
    socket.Close();
    return status;
  }
};

TEST_P(MemberTest, SignUpAnswersTheStatusesTheDialogTellsApart) {
  struct Case {
    const char* what;
    std::u16string account, password;
    int status;
  };
  // The rows build on each other: the second needs the account the first created, and the last
  // signs up the account that was refused for its empty password, which shows that the refusal
  // stored nothing.
  const Case cases[] = {
      {"a new account", u"13800000001", u"secret", 200},
      {"the same account again", u"13800000001", u"otherpw", 409},
      {"an empty account", u"", u"secret", 400},
      {"an empty password", u"13800000002", u"", 400},
      {"another new account", u"13800000002", u"secret", 200},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Status(api::SignUp(api, c.account, c.password, u"1", u"u")), c.status) << c.what;
  }
}

// A new account's name is exactly eleven ASCII digits, and its password has six characters at
// least (counted as characters, not as bytes of UTF-8).
TEST_P(MemberTest, SignUpTakesOnlyPhoneNumbersAndPasswordsOfSixCharacters) {
  struct Case {
    const char* what;
    std::u16string account, password;
    int status;
  };
  // Apart from "ten digits", the refused names are all eleven characters long, so a check of
  // length alone would let them through. The five-character passwords come before the
  // six-character one for the same account, which must still be free then. In "12345 " the
  // trailing blank counts as the sixth character.
  const Case cases[] = {
      {"ten digits", u"1380000000", u"secret", 400},
      {"a letter", u"1380000000a", u"secret", 400},
      {"a blank", u"1380000000 ", u"secret", 400},
      {"blanks only", u"           ", u"secret", 400},
      {"a line break", u"1380000000\n", u"secret", 400},
      {"a direction override", u"\u202E1380000000", u"secret", 400},
      {"full-width digits", u"１３８００００００００", u"secret", 400},
      {"a sign", u"+8613800000", u"secret", 400},
      {"five characters", u"13800000001", u"12345", 400},
      {"five Chinese characters, 15 bytes", u"13800000001", u"一二三四五", 400},
      {"six Chinese characters", u"13800000001", u"一二三四五六", 200},
      {"six characters", u"13800000002", u"12345 ", 200},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Status(api::SignUp(api, c.account, c.password, u"1", u"u")), c.status) << c.what;
  }
  // Logging in shows that the non-ASCII password reaches the hasher in the same form at sign-up
  // and at log-in.
  EXPECT_EQ(Status(api::LogIn(api, u"13800000001", u"一二三四五六")), 200);
}

// The rules are for new accounts: a member who signed up before them keeps the password.
TEST_P(MemberTest, AMemberWithAShortPasswordFromBeforeStillLogsIn) {
  // Written straight to the store, because sign-up would refuse a password of two characters.
  StoredMember member;
  member.username = "13800000001";
  member.passwordHash = PasswordHasher(PasswordCost::Minimal).Hash("pw");
  ASSERT_TRUE(OpenStore()->Members().Create(member));
  EXPECT_EQ(Status(api::LogIn(api, u"13800000001", u"pw")), 200);
}

TEST_P(MemberTest, SignUpWithoutTheFieldsIsRefused) {
  // Posted by hand, since api::SignUp takes every field as an argument. The three bodies lack the
  // account, the password and everything.
  EXPECT_EQ(HttpPost(api + "/user", "password=secret&qq=1&shopurl=u"), 400);
  EXPECT_EQ(HttpPost(api + "/user", "username=13800000003&qq=1&shopurl=u"), 400);
  EXPECT_EQ(HttpPost(api + "/user", ""), 400);
}

TEST_P(MemberTest, LogInGivesAFreshTokenAndTheMemberId) {
  const TestMember first = NewMember(u"13800000001");
  const TestMember second = NewMember(u"13800000002");
  EXPECT_EQ(first.token.size(), 64u);
  // Only lower-case hexadecimal digits, so 64 of them can carry 256 bits.
  EXPECT_EQ(first.token.find_first_not_of("0123456789abcdef"), std::string::npos);
  EXPECT_NE(first.id, second.id);
  // A second log-in of the same member keeps the id but gives a different token.
  const auto again = ReadLoginAnswer(Answer(api::LogIn(api, u"13800000001", u"secret")));
  ASSERT_TRUE(again);
  EXPECT_EQ(again->id, first.id);
  EXPECT_NE(again->token, first.token);
}

TEST_P(MemberTest, LogInWithWrongCredentialsIs403) {
  NewMember(u"13800000001", u"rightpw");
  EXPECT_EQ(Status(api::LogIn(api, u"13800000001", u"wrong")), 403);
  EXPECT_EQ(Status(api::LogIn(api, u"13800000001", u"Rightpw")), 403);
  EXPECT_EQ(Status(api::LogIn(api, u"13800000001", u"")), 403);
  // An account nobody signed up gets the same 403 as a wrong password, so the status does not tell
  // whether an account exists.
  EXPECT_EQ(Status(api::LogIn(api, u"13899999999", u"rightpw")), 403);
}

TEST_P(MemberTest, ProfileAndUserCarryTheSignUpFields) {
  // The shop URL holds & and =, which would split the form field if they were not escaped on the
  // way.
  const TestMember member =
      NewMember(u"13800000001", u"secret", u"987654321", u"https://shop.example.com/?a=1&b=2");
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

TEST_P(MemberTest, UnknownTokensAndIdsAreRefused) {
  NewMember(u"13800000001");
  // This token has the right length and alphabet but was never given out, so it is refused for
  // being unknown, not for its form.
  EXPECT_EQ(Status(api::GetProfile(api, std::string(64, 'a'))), 403);
  // A well-formed id without a member is 404; text that is no id at all is 400.
  EXPECT_EQ(Status(api::GetUser(api, u"999")), 404);
  EXPECT_EQ(Status(api::GetUser(api, u"abc")), 400);
  EXPECT_EQ(Status(api::GetUser(api, u"")), 400);
  EXPECT_EQ(Status(api::UpdateUser(api, "")), 403);
}

TEST_P(MemberTest, OnlineCountsMembersSeenInTheLastMinute) {
  const auto online = [this] {
    return ReadRootText(Answer(api::GetOnlineCount(api))).value_or(u"?");
  };
  const TestMember first = NewMember(u"13800000001");
  const TestMember second = NewMember(u"13800000002");
  // Both members have logged in already, yet neither counts: presence starts with UpdateUser.
  EXPECT_EQ(online(), u"0");
  EXPECT_EQ(Status(api::UpdateUser(api, first.token)), 200);
  EXPECT_EQ(online(), u"1");
  clock.Freeze(Noon() + 30);
  EXPECT_EQ(Status(api::UpdateUser(api, second.token)), 200);
  EXPECT_EQ(online(), u"2");
  // The first member was seen 61 s ago and drops out; the second, seen at 30, is 31 s old. At 91
  // the second is 61 s old as well.
  clock.Freeze(Noon() + 61);
  EXPECT_EQ(online(), u"1");
  clock.Freeze(Noon() + 91);
  EXPECT_EQ(online(), u"0");
}

TEST_P(MemberTest, SignUpRefusesFieldsLongerThanTheirLimits) {
  // These strings are exactly at their limits; the rows below add one character to go over.
  const std::u16string url(TextLimits::kShopUrl, u'u');
  const std::u16string qq(TextLimits::kQq, u'9');
  struct Case {
    const char* what;
    std::u16string account, qq, shopUrl;
    int status;
  };
  const Case cases[] = {
      {"an account of 12 digits", u"138000000012", u"1", u"u", 400},
      {"a QQ number too long", u"13800000001", qq + u"9", u"u", 400},
      {"a shop URL too long", u"13800000001", u"1", url + u"u", 400},
      {"every field at its limit", u"13800000001", qq, url, 200},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Status(api::SignUp(api, c.account, u"secret", c.qq, c.shopUrl)), c.status) << c.what;
  }
  const auto login = ReadLoginAnswer(Answer(api::LogIn(api, u"13800000001", u"secret")));
  ASSERT_TRUE(login);
  const auto profile = ReadMember(Answer(api::GetProfile(api, login->token)));
  ASSERT_TRUE(profile);
  // A status of 200 would not show a URL cut short, so the stored one is compared whole.
  EXPECT_EQ(profile->shopUrl, url);
}

// Wrong passwords are answered ever later and then not at all for a while; a right one clears
// the count.
TEST_P(MemberTest, FailedLogInsLockTheAccountOutForAWhile) {
  StopService();
  settings.failuresBeforeDelay = 1;
  settings.failuresBeforeLockout = 3;
  settings.firstDelayMilliseconds = 10;
  settings.lockoutSeconds = 600;
  StartService();
  NewMember(u"13800000001", u"rightpw");
  NewMember(u"13800000002", u"otherpw");
  // All three guesses are still checked and get 403. The third reaches the limit of 3, so even the
  // right password is then refused.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(Status(api::LogIn(api, u"13800000001", u"wrong")), 403);
  EXPECT_EQ(Status(api::LogIn(api, u"13800000001", u"rightpw")), 429) << "locked out";
  EXPECT_EQ(Status(api::LogIn(api, u"13800000002", u"otherpw")), 200) << "only that account";
  // One second past the lockout of 600 s.
  clock.Freeze(Noon() + 601);
  EXPECT_EQ(Status(api::LogIn(api, u"13800000001", u"rightpw")), 200);
  EXPECT_EQ(Status(api::LogIn(api, u"13800000001", u"wrong")), 403);
  EXPECT_EQ(Status(api::LogIn(api, u"13800000001", u"rightpw")), 200) << "the count starts afresh";
}

TEST_P(MemberTest, GuessesFromOnePeerAtManyAccountsAreThrottledToo) {
  StopService();
  settings.failuresBeforeDelay = 1;
  settings.failuresBeforeLockout = 2;
  // The peer's limit is the account's times this factor: 2 * 2 = 4 failures.
  settings.peerFactor = 2;
  settings.firstDelayMilliseconds = 10;
  StartService();
  NewMember(u"13800000009", u"rightpw");
  for (int i = 0; i < 4; ++i) {
    // The names end in 1 to 4, one guess each, so no account reaches its own limit of 2 and only
    // the peer's count fills up. None of the four is signed up: guesses at unknown accounts count
    // for the peer too.
    EXPECT_EQ(Status(api::LogIn(api, u"1380000000" + std::u16string(1, u'1' + i), u"x")), 403);
  }
  EXPECT_EQ(Status(api::LogIn(api, u"13800000009", u"rightpw")), 429) << "the peer is locked out";
}

// Every attempt is counted before its password is checked: guesses sent at once get no more
// checks than guesses sent one by one.
TEST_P(MemberTest, ParallelGuessesAreCheckedNoMoreOftenThanTheLimitAllows) {
  StopService();
  // With room for all 30 guesses in the hashing queue, none is turned away there, and each status
  // comes from the throttle.
  settings.hashingPerOwner = 100;
  settings.hashingQueue = 100;
  settings.peerFactor = 100;
  RestartWith(5);
  NewMember(u"13800000001", u"rightpw");
  std::mutex lock;
  std::map<int, int> statuses;
  std::vector<std::thread> guesses;
  for (int i = 0; i < 30; ++i) {
    guesses.emplace_back([&, i] {
      const int status = LogInFrom("127.0.1." + std::to_string(i + 1), "13800000001", "wrong");
      std::lock_guard<std::mutex> guard(lock);
      ++statuses[status];
    });
  }
  for (std::thread& guess : guesses) guess.join();
  // The limit of 5 lets five guesses be checked; the other 25 are refused unchecked. A guess that
  // could not connect would show up as an entry for -1.
  EXPECT_EQ(statuses, (std::map<int, int>{{403, 5}, {429, 25}}));
  EXPECT_EQ(LogInFrom("127.0.2.1", "13800000001", "rightpw"), 429);
}

// Strangers' failures lock the account for strangers only: an address the member logged in from
// before keeps a count of its own.
TEST_P(MemberTest, FailuresFromElsewhereDoNotLockTheOwnerOutWhereHeLoggedInBefore) {
  RestartWith(3);
  NewMember(u"13800000001", u"rightpw");  // from 127.0.0.1
  // These use up the limit of 3 for addresses the account has not logged in from.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(LogInFrom("127.0.0.2", "13800000001", "wrong"), 403);
  EXPECT_EQ(LogInFrom("127.0.0.3", "13800000001", "rightpw"), 429) << "locked for new addresses";
  EXPECT_EQ(LogInFrom("127.0.0.1", "13800000001", "rightpw"), 200) << "not where he logged in";
  // The first address still has all three of its own failures to spend, so each guess is checked
  // and answered 403.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(LogInFrom("127.0.0.1", "13800000001", "wrong"), 403);
  EXPECT_EQ(LogInFrom("127.0.0.1", "13800000001", "rightpw"), 429)
      << "failures from his own address count there";
}

// No account has a longer name or password: such log-ins cost nothing and keep nothing.
TEST_P(MemberTest, OverlongNamesAndPasswordsAreRefusedUncounted) {
  // With a limit of 2, the three rounds below would lock the account if even one kind of overlong
  // attempt counted, and the last log-in would get 429.
  RestartWith(2);
  NewMember(u"13800000001", u"rightpw");
  const std::u16string longPassword(TextLimits::kPassword + 1, u'p');
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(Status(api::LogIn(api, u"138000000011", u"rightpw")), 403);
    EXPECT_EQ(Status(api::LogIn(api, u"13800000001", longPassword)), 403);
  }
  EXPECT_EQ(Status(api::LogIn(api, u"13800000001", u"rightpw")), 200);
}

TEST_P(MemberTest, SessionsEndAfterAPeriodWithoutUse) {
  StopService();
  settings.sessionIdleSeconds = 100;
  StartService();
  const TestMember member = NewMember(u"13800000001");
  clock.Freeze(Noon() + 90);
  EXPECT_EQ(Status(api::UpdateUser(api, member.token)), 200);
  // This is 180 s after the log-in, longer than the 100 s allowed, but UpdateUser renewed the
  // session at 90.
  clock.Freeze(Noon() + 180);
  EXPECT_EQ(Status(api::GetProfile(api, member.token)), 200) << "used 90 s ago";
  // Reading the profile at 180 was a use too, so the session has now been idle for 281 - 180 = 101
  // s.
  clock.Freeze(Noon() + 281);
  EXPECT_EQ(Status(api::GetProfile(api, member.token)), 403) << "unused for 101 s";
  EXPECT_EQ(Status(api::UpdateUser(api, member.token)), 403);
}

TEST_P(MemberTest, AMemberKeepsABoundedNumberOfSessionsAndTheOldestGoesFirst) {
  StopService();
  settings.sessionsPerMember = 2;
  StartService();
  const TestMember first = NewMember(u"13800000001");
  // In use: the service remembers it, and must forget it when it ends.
  EXPECT_EQ(Status(api::GetProfile(api, first.token)), 200);
  std::vector<std::string> tokens;
  for (int i = 0; i < 2; ++i) {
    // Moving the clock gives the sessions different ages: the first dates from noon, the others
    // from 1 s and 2 s later, so the third log-in has one oldest session to end.
    clock.Freeze(Noon() + 1 + i);
    const auto login = ReadLoginAnswer(Answer(api::LogIn(api, u"13800000001", u"secret")));
    ASSERT_TRUE(login);
    tokens.push_back(login->token);
  }
  EXPECT_EQ(Status(api::GetProfile(api, first.token)), 403) << "the oldest session ended";
  for (const std::string& token : tokens) EXPECT_EQ(Status(api::GetProfile(api, token)), 200);
}

TEST_P(MemberTest, ACheapHashIsReplacedWithAFullOneAtTheNextLogIn) {
  NewMember(u"13800000001", u"secret");
  const auto storedHash = [this] {
    // Reads through a store connection of its own, so it shows what was really saved; value()
    // throws if the member is missing.
    return OpenStore()->Members().FindByUsername("13800000001").value().passwordHash;
  };
  const std::string cheap = storedHash();
  StopService();
  passwordCost = PasswordCost::Interactive;
  StartService();
  // If the first hash already met the full cost, nothing would need replacing and the test would
  // prove nothing.
  ASSERT_TRUE(PasswordHasher(PasswordCost::Interactive).IsWeaker(cheap));
  // A log-in is the moment when the plain password is at hand; a stronger hash cannot be made from
  // the old hash alone.
  EXPECT_EQ(Status(api::LogIn(api, u"13800000001", u"secret")), 200);
  const std::string full = storedHash();
  EXPECT_NE(full, cheap);
  EXPECT_FALSE(PasswordHasher(PasswordCost::Interactive).IsWeaker(full));
  EXPECT_EQ(Status(api::LogIn(api, u"13800000001", u"secret")), 200) << "the new hash verifies";
  EXPECT_EQ(storedHash(), full) << "and is kept";
}

// Tests written with TEST_P run only once they are instantiated with parameters, here the store
// engines.
KORVANA_ON_EVERY_ENGINE(MemberTest);

}  // namespace
}  // namespace korvana::service::test
