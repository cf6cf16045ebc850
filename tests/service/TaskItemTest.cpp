// A member's task management: add, list by day, edit, progress, delete; only the own items.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "net/AnswerReaders.h"
#include "net/TextHelpers.h"
#include "tests/service/ServiceFixture.h"

namespace korvana::service::test {
namespace {

// Every test starts from two members and one task that owner published. The taker does most of the
// adding, so his items point at somebody else's task and the checks can tell the item's member
// from the task's owner.
class TaskItemTest : public ServiceFixture {
 protected:
  void SetUp() override {
    ServiceFixture::SetUp();
    // A skip or a fatal failure inside the base SetUp only returns from that function. Without
    // this check the code below would go on to start a service that was not set up.
    if (IsSkipped() || HasFailure()) return;
    StartService();
    owner = NewMember(u"13800000001", u"secret");
    taker = NewMember(u"13800000002", u"secret");
    task = Publish(owner, u"99,188", u"原始需求");
  }

  std::vector<TaskItemRecord> Items(const TestMember& member, int date) {
    // An answer that does not read as a list becomes an empty vector, so the tests index the
    // result only through at(0), which throws, or after asserting its size.
    return ReadTaskItemList(Answer(api::ListTaskItems(api, member.token, date)))
        .value_or(std::vector<TaskItemRecord>{});
  }
  // Adds the task for the member and returns the new item.
  TaskItemRecord AddItem(const TestMember& member) {
    EXPECT_EQ(Status(api::AddTaskItem(api, member.token, task)), 200);
    const auto items = Items(member, 0);
    if (items.empty()) {
      ADD_FAILURE() << "no item after adding";
      return {};
    }
    // The list comes newest first, so the front is the item just added, provided the clock was not
    // set back behind another item of the same day.
    return items.front();
  }

  TestMember owner, taker;
  // The task's id as text, in the form the requests take it.
  std::u16string task;
};

TEST_P(TaskItemTest, AddingCopiesTheTaskIntoAnItemInProgress) {
  const TaskItemRecord item = AddItem(taker);
  EXPECT_FALSE(item.id.empty());
  EXPECT_EQ(item.note, u"原始需求");
  EXPECT_EQ(item.price, u"99,188");
  EXPECT_EQ(item.status, u"0");
  EXPECT_EQ(item.createTime, FormatTimestamp(Noon()));
  EXPECT_EQ(item.taskId, task);
  EXPECT_EQ(item.taskOwnerId, owner.id);
  EXPECT_EQ(item.taskOwnerUsername, u"13800000001");
  EXPECT_TRUE(Items(owner, 0).empty()) << "the publisher's own list stays empty";
}

// However many items a member keeps, the list stays within the answer's budget: today's and
// the earlier ones each end with their newest items that fit.
TEST_P(TaskItemTest, EachListEndsWithItsNewestItemsThatFit) {
  for (int i = 0; i < 6; ++i) {
    // Items 0 to 2 fall on yesterday at 12:00:00 to 12:00:02, items 3 to 5 on today at 12:00:03 to
    // 12:00:05. The clock stays on today for the lists below.
    clock.Freeze(Noon() + (i < 3 ? -86400 : 0) + i);
    ASSERT_EQ(Status(api::AddTaskItem(api, taker.token, task)), 200);
  }
  const std::vector<TaskItemRecord> today = Items(taker, 0), earlier = Items(taker, 1);
  ASSERT_EQ(today.size(), 3u);
  ASSERT_EQ(earlier.size(), 3u);
  // The size of an answer with three items. Both days hold three copies of the same task, so a
  // budget one byte smaller pushes exactly one item out of each list.
  const std::size_t whole = Answer(api::ListTaskItems(api, taker.token, 0)).size();
  // The restart brings the smaller budget into effect. The stored items and the taker's token have
  // to outlive it, since the loop uses both.
  StopService();
  settings.answerBytes = whole - 1;
  StartService();
  for (const int date : {0, 1}) {
    EXPECT_LE(Answer(api::ListTaskItems(api, taker.token, date)).size(), whole - 1);
    const std::vector<TaskItemRecord> items = Items(taker, date);
    const std::vector<TaskItemRecord>& all = date == 0 ? today : earlier;
    ASSERT_EQ(items.size(), 2u) << date;
    // Entries 0 and 1 are the newest two; the one dropped is the oldest, entry 2.
    EXPECT_EQ(items[0].id, all[0].id) << date;
    EXPECT_EQ(items[1].id, all[1].id) << date;
  }
}

TEST_P(TaskItemTest, AddingNeedsATokenAndAnExistingTask) {
  EXPECT_EQ(Status(api::AddTaskItem(api, "", task)), 403);
  // A well-formed id without a task is 404, while an empty or negative one is malformed and gives
  // 400.
  EXPECT_EQ(Status(api::AddTaskItem(api, taker.token, u"777")), 404);
  EXPECT_EQ(Status(api::AddTaskItem(api, taker.token, u"")), 400);
  EXPECT_EQ(Status(api::AddTaskItem(api, taker.token, u"-1")), 400);
  EXPECT_TRUE(Items(taker, 0).empty());
}

TEST_P(TaskItemTest, DateZeroIsTodayAndDateOneIsEveryEarlierDay) {
  // AddItem lists date 0 under this frozen clock, so the item counts as today's here and becomes
  // history once the clock moves on.
  clock.Freeze(Noon() - 2 * 24 * 3600);
  const TaskItemRecord twoDaysAgo = AddItem(taker);
  clock.Freeze(Noon() - 13 * 3600);  // 23:00 yesterday
  EXPECT_EQ(Status(api::AddTaskItem(api, taker.token, task)), 200);
  clock.Freeze(Noon() - 12 * 3600);  // midnight: already today
  EXPECT_EQ(Status(api::AddTaskItem(api, taker.token, task)), 200);
  clock.Freeze(Noon());
  const TaskItemRecord today = AddItem(taker);

  const std::vector<TaskItemRecord> todays = Items(taker, 0);
  ASSERT_EQ(todays.size(), 2u);
  EXPECT_EQ(todays[0].id, today.id);
  // The item of midnight itself belongs to the new day: the day's first second is included.
  EXPECT_EQ(todays[1].createTime, FormatTimestamp(Noon() - 12 * 3600));
  const std::vector<TaskItemRecord> earlier = Items(taker, 1);
  ASSERT_EQ(earlier.size(), 2u);
  EXPECT_EQ(earlier[0].createTime, FormatTimestamp(Noon() - 13 * 3600));
  EXPECT_EQ(earlier[1].id, twoDaysAgo.id);

  // The next day, today's items have moved to the history.
  clock.Freeze(Noon() + 24 * 3600);
  EXPECT_TRUE(Items(taker, 0).empty());
  // Two items of today and two earlier ones make four; none is lost when the day changes.
  EXPECT_EQ(Items(taker, 1).size(), 4u);
}

TEST_P(TaskItemTest, ListingNeedsATokenAndADateOfZeroOrOne) {
  EXPECT_EQ(Status(api::ListTaskItems(api, "", 0)), 403);
  EXPECT_EQ(Status(api::ListTaskItems(api, taker.token, 2)), 400);
  EXPECT_EQ(Status(api::ListTaskItems(api, taker.token, -1)), 400);
}

TEST_P(TaskItemTest, EditChangesOnlyTheItem) {
  const TaskItemRecord item = AddItem(taker);
  EXPECT_EQ(Status(api::EditTaskItem(api, taker.token, item.id, u"120", u"改过的需求")), 200);
  const TaskItemRecord edited = Items(taker, 0).at(0);
  EXPECT_EQ(edited.price, u"120");
  EXPECT_EQ(edited.note, u"改过的需求");
  // Reading the task again by its id shows that the item holds a copy of the note and price, not a
  // reference to them.
  const auto original = ReadTask(Answer(api::GetTask(api, task)));
  ASSERT_TRUE(original);
  EXPECT_EQ(original->note, u"原始需求");
  EXPECT_EQ(original->price, u"99,188");
}

TEST_P(TaskItemTest, StatusesZeroOneTwoAreKeptAndNinetyNineDeletes) {
  const TaskItemRecord item = AddItem(taker);
  // The statuses also go backwards, from 2 to 0, and end at 2, which the check after the refused
  // ones expects to find again.
  for (const std::u16string status : {u"1", u"2", u"0", u"2"}) {
    EXPECT_EQ(Status(api::SetTaskItemStatus(api, taker.token, item.id, status)), 200);
    EXPECT_EQ(Items(taker, 0).at(0).status, status);
  }
  // These include the neighbours of the accepted values, 3 and 98, and "01", which is refused
  // although it equals 1 as a number.
  for (const std::u16string status : {u"3", u"-1", u"98", u"", u"01", u"x"}) {
    EXPECT_EQ(Status(api::SetTaskItemStatus(api, taker.token, item.id, status)), 400)
        << WideToUtf8(status);
  }
  EXPECT_EQ(Items(taker, 0).at(0).status, u"2");
  EXPECT_EQ(Status(api::SetTaskItemStatus(api, taker.token, item.id, u"99")), 200);
  EXPECT_TRUE(Items(taker, 0).empty());
  EXPECT_EQ(Status(api::SetTaskItemStatus(api, taker.token, item.id, u"1")), 404);
}

TEST_P(TaskItemTest, AnotherMembersItemCannotBeTouched) {
  const TaskItemRecord item = AddItem(taker);
  // The owner published the task but does not own the taker's item, so he gets 403 rather than the
  // 404 of an unknown item.
  EXPECT_EQ(Status(api::EditTaskItem(api, owner.token, item.id, u"1", u"hijack")), 403);
  EXPECT_EQ(Status(api::SetTaskItemStatus(api, owner.token, item.id, u"99")), 403);
  EXPECT_EQ(Status(api::SetTaskItemStatus(api, "", item.id, u"1")), 403);
  EXPECT_EQ(Status(api::EditTaskItem(api, taker.token, u"9999", u"1", u"x")), 404);
  // Had the owner's 99 gone through, the item would be gone and at(0) would throw.
  const TaskItemRecord unchanged = Items(taker, 0).at(0);
  EXPECT_EQ(unchanged.note, u"原始需求");
  EXPECT_EQ(unchanged.status, u"0");
}

// TEST_P only defines the tests; they run through this instantiation, once for each engine.
KORVANA_ON_EVERY_ENGINE(TaskItemTest);

}  // namespace
}  // namespace korvana::service::test
