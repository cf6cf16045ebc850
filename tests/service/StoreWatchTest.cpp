// What a node keeps in memory of the database, driven by the store's events as the engines tell
// them: the mail marks and the session cache.

#include <gtest/gtest.h>

#include <string>

#include "service/api/MailMarks.h"
#include "service/api/SessionCache.h"
#include "service/api/StoreWatch.h"

namespace korvana::service::test {
namespace {

class StoreWatchTest : public ::testing::Test {
 protected:
  MailMarks mail{1000};
  SessionCache sessions{3};
  StoreWatch watch{mail, sessions};
};

// Marks: every member may have mail until a read found nothing while hearing; a message heard
// of, and any stop of hearing, raise the marks again.
TEST_F(StoreWatchTest, AMarkIsLoweredOnlyWhileHearingAndRaisedByMailOrDeafness) {
  mail.Lower(7);
  EXPECT_TRUE(mail.MayHaveMail(7)) << "not hearing yet: nothing sent before was heard";
  watch.Hearing(true);
  EXPECT_TRUE(mail.MayHaveMail(7)) << "until the member's next read";
  mail.Lower(7);
  mail.Lower(64);
  EXPECT_FALSE(mail.MayHaveMail(7));
  EXPECT_FALSE(mail.MayHaveMail(64));
  EXPECT_TRUE(mail.MayHaveMail(8)) << "another member, in the same word";
  watch.MailArrived(7);
  EXPECT_TRUE(mail.MayHaveMail(7));
  EXPECT_FALSE(mail.MayHaveMail(64)) << "only his";

  mail.Lower(7);
  watch.Hearing(false);
  EXPECT_TRUE(mail.MayHaveMail(7));
  EXPECT_TRUE(mail.MayHaveMail(64));
  mail.Lower(7);
  EXPECT_TRUE(mail.MayHaveMail(7)) << "deaf: a read proves nothing about what comes next";
  watch.Hearing(true);
  EXPECT_TRUE(mail.MayHaveMail(64)) << "raised by the deafness, not by hearing again";
  mail.Lower(64);
  EXPECT_FALSE(mail.MayHaveMail(64));
}

TEST_F(StoreWatchTest, MembersBeyondTheMarksAlwaysMayHaveMail) {
  watch.Hearing(true);
  for (const std::int64_t member : {std::int64_t{-1}, std::int64_t{1000}, std::int64_t{1} << 40}) {
    mail.Lower(member);
    EXPECT_TRUE(mail.MayHaveMail(member)) << member;
    watch.MailArrived(member);
  }
  mail.Lower(999);
  EXPECT_FALSE(mail.MayHaveMail(999)) << "the last one covered";
}

// The cache: what the database confirmed, until its time, unless a session ended or hearing
// stopped after the confirmation's look-up began.
TEST_F(StoreWatchTest, TheSessionCacheKeepsOnlyWhatNothingContradictedSince) {
  const std::string one(32, '\1');
  const std::string two(32, '\2');
  sessions.Remember(one, 5, 200, sessions.Generation());
  EXPECT_FALSE(sessions.Find(one, 100)) << "not hearing: nothing kept";

  watch.Hearing(true);
  sessions.Remember(one, 5, 200, sessions.Generation());
  EXPECT_EQ(sessions.Find(one, 199), 5);
  EXPECT_FALSE(sessions.Find(one, 200)) << "expired";
  EXPECT_FALSE(sessions.Find(two, 100));

  // A look-up that began before a session ended must not bring back what it read.
  const std::uint64_t before = sessions.Generation();
  watch.SessionEnded(one);
  EXPECT_FALSE(sessions.Find(one, 100)) << "forgotten";
  sessions.Remember(one, 5, 200, before);
  EXPECT_FALSE(sessions.Find(one, 100)) << "read before it ended";
  sessions.Remember(two, 6, 200, before);
  EXPECT_FALSE(sessions.Find(two, 100)) << "any look-up of that time";
  sessions.Remember(two, 6, 200, sessions.Generation());
  EXPECT_EQ(sessions.Find(two, 100), 6);

  const std::uint64_t heard = sessions.Generation();
  watch.Hearing(false);
  EXPECT_FALSE(sessions.Find(two, 100)) << "emptied when hearing stops";
  watch.Hearing(true);
  sessions.Remember(two, 6, 200, heard);
  EXPECT_FALSE(sessions.Find(two, 100)) << "read while it may have ended unheard";
}

TEST_F(StoreWatchTest, TheSessionCacheHoldsABoundedNumber) {
  watch.Hearing(true);
  int found = 0;
  for (char c = 'a'; c < 'a' + 10; ++c) {
    const std::string digest(32, c);
    sessions.Remember(digest, c, 200, sessions.Generation());
    EXPECT_EQ(sessions.Find(digest, 100), c) << "the newest is kept";
  }
  for (char c = 'a'; c < 'a' + 10; ++c) found += sessions.Find(std::string(32, c), 100) ? 1 : 0;
  EXPECT_EQ(found, 3);
}

}  // namespace
}  // namespace korvana::service::test
