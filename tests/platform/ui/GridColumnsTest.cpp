/*
 * Exercises the report grid's columns, its record list and its sorting, using the window and
 * helpers of GridFixture. The column tests add columns and compare the resulting widths, hidden
 * flags and captions with the underlying QTableView. The record tests rely on a two-step order:
 * AddRecord only stores a record, and Populate turns stored records into rows. The sort tests
 * start from three rows in no sorted order, click a header and read one column back from top to
 * bottom as a single string.
 */
#include <QApplication>
#include <QHeaderView>

#include "GridFixture.h"

namespace {

class GridColumnsTest : public GridFixture {};

// A hidden column still takes up an index, so items after it are not shifted. ItemText answers an
// index past the items or past the rows with an empty string.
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

// A window sets its columns up in one go; they must come out as if added one at a time, with and
// without automatic sizing, and a later batch goes behind the earlier columns.
TEST_F(GridColumnsTest, ColumnsAddedTogetherMatchColumnsAddedOneByOne) {
  for (const bool autoSizing : {true, false}) {
    SCOPED_TRACE(autoSizing ? "automatic sizing" : "own widths");
    ui::ReportGrid oneByOne(window_.get()), together(window_.get());
    std::vector<ui::GridColumn> columns;
    for (ui::ReportGrid* grid : {&oneByOne, &together}) {
      // Both grids get the same geometry, because with automatic sizing the column widths depend
      // on the width available.
      grid->Widget()->setGeometry(grid_->Widget()->geometry());
      grid->SetAutoColumnSizing(autoSizing);
      grid->Widget()->show();
    }
    for (int n = 0; n < 6; ++n) {
      // Widths run 60, 100, 140 up to 260, and n % 3 == 2 hides columns 2 and 5, so each of the
      // two batches below holds one hidden column.
      const ui::GridColumn column{u"c" + std::u16string(1, static_cast<char16_t>(u'0' + n)),
                                  60 + 40 * n, n % 3 != 2};
      EXPECT_EQ(oneByOne.AddColumn(column), n);
      columns.push_back(column);
    }
    // AddColumns returns the index of the first column it added: 0 for the first four, then 4. An
    // empty batch adds nothing and returns 6, the index the next column would get.
    EXPECT_EQ(together.AddColumns({columns.begin(), columns.begin() + 4}), 0);
    EXPECT_EQ(together.AddColumns({columns.begin() + 4, columns.end()}), 4);
    EXPECT_EQ(together.AddColumns({}), 6);
    QApplication::processEvents();

    ASSERT_EQ(together.ColumnCount(), 6);
    auto* a = static_cast<QTableView*>(oneByOne.Widget());
    auto* b = static_cast<QTableView*>(together.Widget());
    for (int column = 0; column < 6; ++column) {
      EXPECT_EQ(together.Column(column).caption, columns[column].caption);
      EXPECT_EQ(b->isColumnHidden(column), !columns[column].visible) << column;
      EXPECT_EQ(b->columnWidth(column), a->columnWidth(column)) << column;
      EXPECT_EQ(b->model()->headerData(column, Qt::Horizontal).toString(),
                QString::fromStdU16String(columns[column].caption));
    }
  }
}

TEST_F(GridColumnsTest, VisibleColumnsFillTheWidthInProportion) {
  AddColumns();
  const int width = Viewport()->width();
  const int shares[] = {200, 300, 1000, 300, 200};
  int total = 0;
  for (int column = 0; column < 5; ++column) {
    total += ColumnWidth(column);
    // The shares add up to 2000, so the first column gets a tenth of the viewport and the third
    // gets half. The tolerance of 1.5 allows for rounding to whole pixels, while the total below
    // must match exactly.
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
  // The 40 pixels come out of the right-hand neighbour alone, which leaves the third column and
  // the total width as they were.
  EXPECT_EQ(ColumnWidth(1), second - 40);
  EXPECT_EQ(ColumnWidth(2), third);
  int total = 0;
  for (int column = 0; column < 5; ++column) total += ColumnWidth(column);
  EXPECT_EQ(total, width);
}

// Here a column's width is a number of pixels, not a share of the grid.
TEST_F(GridColumnsTest, WithoutAutomaticSizingColumnsKeepTheirWidths) {
  grid_->SetAutoColumnSizing(false);
  grid_->AddColumn({u"a", 120});
  grid_->AddColumn({u"b", 70});
  EXPECT_EQ(ColumnWidth(0), 120);
  EXPECT_EQ(ColumnWidth(1), 70);
}

// A width of zero gives no proportion to work with, yet the only visible column must still take
// the whole viewport.
TEST_F(GridColumnsTest, SingleColumnOfWidthZeroFillsTheGrid) {
  grid_->ShowHeader(false);
  grid_->AddColumn({u"", 0});
  EXPECT_EQ(ColumnWidth(0), Viewport()->width());
  EXPECT_FALSE(View()->horizontalHeader()->isVisible());
}

TEST_F(GridColumnsTest, RecordsShowOnlyAfterPopulate) {
  AddColumns();
  grid_->AddRecord(Record(u"a", u"1"));
  // RecordCount counts the records held and RowCount the rows shown, so the two differ until
  // Populate runs. RemoveAllRecords empties both at once.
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
  // Added in the order b, a, so that an ascending sort visibly changes the rows. Both items hold
  // the same text, which lets column 0 show the effect of a sort by column 1.
  for (const char16_t* name : {u"b", u"a"}) {
    grid_->AddRecord({ui::GridItem::Text(name), ui::GridItem::Text(name)});
  }
  grid_->Populate();

  ClickHeader(0);
  EXPECT_EQ(ColumnTexts(0), u"ba");
  ClickHeader(1);
  EXPECT_EQ(ColumnTexts(0), u"ab");
}

// The order b, c, a is neither ascending nor descending, so a sort in either direction can be told
// from the order of adding.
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
  // The descending sort outlives RemoveAllRecords: x, z, y come out as z, y, x without another
  // click.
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
  // -1 means that the grid is not sorted by any column.
  EXPECT_EQ(grid_->SortColumn(), -1);
}

TEST_F(GridSortTest, FocusedRowFollowsItsRecordThroughASort) {
  grid_->SetFocusedRow(0);  // "b"
  ClickHeader(0);
  // Ascending order is a, b, c, so "b" moves from row 0 to row 1 and the focus has to move with
  // it.
  EXPECT_EQ(grid_->FocusedRow(), 1);
  EXPECT_EQ(grid_->ItemText(grid_->FocusedRow(), 0), u"b");
}

}  // namespace
