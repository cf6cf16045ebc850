// Records put in among the rows already shown (earlier messages above a conversation): the rows
// around them, the focus and the selection stay with their records, and later records still go
// at the end.

#include <QTest>

#include "tests/platform/ui/GridFixture.h"

namespace {

class GridInsertTest : public GridFixture {
 protected:
  void SetUp() override {
    AddColumns();
    for (const char16_t* user : {u"c", u"d"}) grid_->AddRecord(Record(user, user));
    grid_->Populate();
  }
};

TEST_F(GridInsertTest, RecordsGoInPlaceAndTheShownRowsFollowTheirRecords) {
  grid_->SetFocusedRow(1);
  grid_->SelectRow(1);
  grid_->AddRecord(Record(u"e", u"e"));  // added, not yet shown

  grid_->InsertRecords(0, {Record(u"a", u"a"), Record(u"b", u"b")});
  EXPECT_EQ(ColumnTexts(0), u"abcd");
  EXPECT_EQ(grid_->FocusedRow(), 3);
  EXPECT_TRUE(grid_->IsRowSelected(3));
  EXPECT_FALSE(grid_->IsRowSelected(1));
  // Every item of an inserted record is its own, buttons and colours included.
  EXPECT_EQ(grid_->ItemText(1, 6), u"id-b");
  ASSERT_TRUE(grid_->Item(1, 4));
  EXPECT_EQ(grid_->Item(1, 4)->buttons.at(0).caption, u"联系对方");
  EXPECT_EQ(grid_->ItemText(3, 6), u"id-d");

  grid_->InsertRecords(3, {Record(u"x", u"x")});
  EXPECT_EQ(ColumnTexts(0), u"abcxd");

  // The record added before the inserts, and one after them, still come at the end.
  grid_->AddRecord(Record(u"f", u"f"));
  grid_->Populate();
  EXPECT_EQ(ColumnTexts(0), u"abcxdef");
  EXPECT_EQ(grid_->RecordCount(), 7);
  grid_->SetItemText(0, 1, u"longer than it was");
  EXPECT_EQ(grid_->ItemText(0, 1), u"longer than it was");
  EXPECT_EQ(grid_->ItemText(1, 1), u"b");
}

TEST_F(GridInsertTest, UnderASortTheRecordsTakeTheirSortedPlace) {
  ClickHeader(0);
  ClickHeader(0);  // descending: d c
  grid_->InsertRecords(0, {Record(u"e", u"e"), Record(u"a", u"a")});
  EXPECT_EQ(ColumnTexts(0), u"edca");
}

TEST_F(GridInsertTest, InsertedRowsAreAsHighAsTheirText) {
  grid_->SetFixedRowHeight(false);
  grid_->InsertRecords(1, {Record(u"first\nsecond\nthird\nfourth", u"1")});
  EXPECT_GT(grid_->RowHeight(1), grid_->RowHeight(0));
  EXPECT_EQ(grid_->RowHeight(2), grid_->RowHeight(0));
}

}  // namespace
