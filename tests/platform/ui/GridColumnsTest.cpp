#include <QApplication>
#include <QHeaderView>

#include "GridFixture.h"

namespace {

class GridColumnsTest : public GridFixture {};

TEST_F(GridColumnsTest, HiddenColumnsKeepTheirIndexAndItems) {
  AddColumns();
  grid_->AddRecord(Record(u"13800000001", u"99,188"));
  grid_->Populate();

  ASSERT_EQ(grid_->ColumnCount(), 8);
  for (int column = 0; column < 8; ++column) {
    EXPECT_EQ(View()->isColumnHidden(column), column >= 5) << column;
    EXPECT_EQ(grid_->Column(column).visible, column < 5) << column;
  }
  EXPECT_EQ(grid_->Column(5).caption, u"TASK_ID");
  EXPECT_EQ(grid_->ItemText(0, 5), u"task-13800000001");
  EXPECT_EQ(grid_->ItemText(0, 7), u"qq-13800000001");
  EXPECT_EQ(grid_->ItemText(0, 8), u"");  // past the record's items
  EXPECT_EQ(grid_->ItemText(1, 0), u"");  // past the rows
}

TEST_F(GridColumnsTest, VisibleColumnsFillTheWidthInProportion) {
  AddColumns();
  const int width = Viewport()->width();
  const int shares[] = {200, 300, 1000, 300, 200};
  int total = 0;
  for (int column = 0; column < 5; ++column) {
    total += ColumnWidth(column);
    EXPECT_NEAR(ColumnWidth(column), width * shares[column] / 2000.0, 1.5) << column;
  }
  EXPECT_EQ(total, width);

  // A wider grid keeps the proportions.
  grid_->Widget()->resize(grid_->Widget()->width() - 300, grid_->Widget()->height());
  QApplication::processEvents();
  EXPECT_NEAR(ColumnWidth(2), Viewport()->width() / 2.0, 1.5);
}

TEST_F(GridColumnsTest, DraggedBorderTakesWidthFromTheNextColumn) {
  AddColumns();
  const int width = Viewport()->width();
  const int first = ColumnWidth(0), second = ColumnWidth(1), third = ColumnWidth(2);

  View()->horizontalHeader()->resizeSection(0, first + 40);  // as a drag of its right border

  EXPECT_EQ(ColumnWidth(0), first + 40);
  EXPECT_EQ(ColumnWidth(1), second - 40);
  EXPECT_EQ(ColumnWidth(2), third);
  int total = 0;
  for (int column = 0; column < 5; ++column) total += ColumnWidth(column);
  EXPECT_EQ(total, width);
}

TEST_F(GridColumnsTest, WithoutAutomaticSizingColumnsKeepTheirWidths) {
  grid_->SetAutoColumnSizing(false);
  grid_->AddColumn({u"a", 120});
  grid_->AddColumn({u"b", 70});
  EXPECT_EQ(ColumnWidth(0), 120);
  EXPECT_EQ(ColumnWidth(1), 70);
}

TEST_F(GridColumnsTest, SingleColumnOfWidthZeroFillsTheGrid) {
  grid_->ShowHeader(false);
  grid_->AddColumn({u"", 0});
  EXPECT_EQ(ColumnWidth(0), Viewport()->width());
  EXPECT_FALSE(View()->horizontalHeader()->isVisible());
}

TEST_F(GridColumnsTest, RecordsShowOnlyAfterPopulate) {
  AddColumns();
  grid_->AddRecord(Record(u"a", u"1"));
  EXPECT_EQ(grid_->RowCount(), 0);
  EXPECT_EQ(grid_->RecordCount(), 1);
  grid_->Populate();
  EXPECT_EQ(grid_->RowCount(), 1);

  grid_->RemoveAllRecords();
  EXPECT_EQ(grid_->RowCount(), 0);
  EXPECT_EQ(grid_->RecordCount(), 0);
  grid_->AddRecord(Record(u"b", u"2"));
  grid_->AddRecord(Record(u"c", u"3"));
  grid_->Populate();
  EXPECT_EQ(grid_->RowCount(), 2);
  EXPECT_EQ(grid_->ItemText(1, 0), u"c");
}

TEST_F(GridColumnsTest, ColumnThatIsNotSortableIgnoresHeaderClicks) {
  grid_->AddColumn({u"name", 100, true, true, /*sortable=*/false});
  grid_->AddColumn({u"other", 100});
  for (const char16_t* name : {u"b", u"a"}) {
    grid_->AddRecord({ui::GridItem::Text(name), ui::GridItem::Text(name)});
  }
  grid_->Populate();

  ClickHeader(0);
  EXPECT_EQ(ColumnTexts(0), u"ba");
  ClickHeader(1);
  EXPECT_EQ(ColumnTexts(0), u"ab");
}

class GridSortTest : public GridFixture {
 protected:
  void SetUp() override {
    AddColumns();
    for (const char16_t* user : {u"b", u"c", u"a"}) grid_->AddRecord(Record(user, user));
    grid_->Populate();
  }
};

TEST_F(GridSortTest, HeaderClickSortsAndSecondClickReverses) {
  ClickHeader(0);
  EXPECT_EQ(ColumnTexts(0), u"abc");
  EXPECT_EQ(grid_->SortColumn(), 0);
  ClickHeader(0);
  EXPECT_EQ(ColumnTexts(0), u"cba");
  // Rows read back by index follow the sort: row 0 is the first row on screen.
  EXPECT_EQ(grid_->ItemText(0, 6), u"id-c");

  // A refill keeps the member's sort.
  grid_->RemoveAllRecords();
  for (const char16_t* user : {u"x", u"z", u"y"}) grid_->AddRecord(Record(user, user));
  grid_->Populate();
  EXPECT_EQ(ColumnTexts(0), u"zyx");
}

TEST_F(GridSortTest, RecordsAddedUnderASortTakeTheirSortedPlace) {
  ClickHeader(0);
  grid_->AddRecord(Record(u"0", u"0"));
  grid_->Populate();
  EXPECT_EQ(ColumnTexts(0), u"0abc");
}

TEST_F(GridSortTest, SortSwitchedOffKeepsRecordOrder) {
  grid_->SetAllowColumnSort(false);
  ClickHeader(0);
  EXPECT_EQ(ColumnTexts(0), u"bca");
  EXPECT_EQ(grid_->SortColumn(), -1);
}

TEST_F(GridSortTest, FocusedRowFollowsItsRecordThroughASort) {
  grid_->SetFocusedRow(0);  // "b"
  ClickHeader(0);
  EXPECT_EQ(grid_->FocusedRow(), 1);
  EXPECT_EQ(grid_->ItemText(grid_->FocusedRow(), 0), u"b");
}

}  // namespace
