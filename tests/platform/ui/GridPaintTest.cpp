#include <QApplication>
#include <QEvent>
#include <QHeaderView>
#include <QImage>
#include <QPalette>
#include <QTest>
#include <functional>

#include "GridFixture.h"

namespace {

class GridPaintTest : public GridFixture {
 protected:
  // Pixels in the rectangle that are clearly of the given colour.
  static std::vector<QPoint> PixelsOf(const QImage& image, const QRect& area, QColor colour) {
    std::vector<QPoint> found;
    for (int y = area.top(); y <= area.bottom(); ++y) {
      for (int x = area.left(); x <= area.right(); ++x) {
        QColor pixel = image.pixelColor(x, y);
        if (std::abs(pixel.red() - colour.red()) < 60 &&
            std::abs(pixel.green() - colour.green()) < 60 &&
            std::abs(pixel.blue() - colour.blue()) < 60) {
          found.push_back({x, y});
        }
      }
    }
    return found;
  }
};

TEST_F(GridPaintTest, NoItemsTextIsPaintedOnlyWhileTheGridIsEmpty) {
  AddColumns();
  grid_->SetNoItemsText(u"没有相关任务。");
  EXPECT_EQ(grid_->NoItemsText(), u"没有相关任务。");
  QImage withText = Grab();
  grid_->SetNoItemsText(u"");
  QImage withoutText = Grab();
  EXPECT_NE(withText, withoutText);

  grid_->AddRecord(Record(u"a", u"1"));
  grid_->Populate();
  grid_->SetNoItemsText(u"没有相关任务。");
  QImage rowsWithText = Grab();
  grid_->SetNoItemsText(u"");
  EXPECT_EQ(rowsWithText, Grab());

  // Emptied again, it shows the text again.
  grid_->SetNoItemsText(u"没有相关任务。");
  grid_->RemoveAllRecords();
  grid_->Populate();
  EXPECT_EQ(Grab(), withText);
}

TEST_F(GridPaintTest, TextColourAndRightAlignment) {
  grid_->AddColumn({u"state", 100});
  grid_->AddColumn({u"message", 100});
  ui::GridItem green = ui::GridItem::Text(u"WWWW");
  green.textColor = ui::GridColor{51, 153, 0};
  ui::GridItem right = ui::GridItem::Text(u"WWWW", ui::GridAlign::Right);
  right.textColor = ui::GridColor{51, 0, 255};
  grid_->AddRecord({green, right});
  grid_->AddRecord({ui::GridItem::Text(u"WWWW"), ui::GridItem::Text(u"WWWW")});
  grid_->Populate();

  QImage image = Grab();
  const QColor greenColour(51, 153, 0), blueColour(51, 0, 255);
  QRect left = CellRect(0, 0);
  std::vector<QPoint> greenPixels = PixelsOf(image, left, greenColour);
  ASSERT_FALSE(greenPixels.empty());
  for (const QPoint& p : greenPixels) EXPECT_LT(p.x(), left.center().x());

  QRect rightCell = CellRect(0, 1);
  std::vector<QPoint> bluePixels = PixelsOf(image, rightCell, blueColour);
  ASSERT_FALSE(bluePixels.empty());
  for (const QPoint& p : bluePixels) EXPECT_GT(p.x(), rightCell.center().x());

  // The second row keeps the grid's default colour.
  QRect defaultRow = CellRect(1, 0).united(CellRect(1, 1));
  EXPECT_TRUE(PixelsOf(image, defaultRow, greenColour).empty());
  EXPECT_TRUE(PixelsOf(image, defaultRow, blueColour).empty());
}

TEST_F(GridPaintTest, ButtonCaptionIsPaintedInItsColourInsideItsWidth) {
  AddColumns();
  grid_->AddRecord(Record(u"a", u"1"));
  grid_->Populate();

  QRect cell = CellRect(0, 4);
  std::vector<QPoint> red = PixelsOf(Grab(), cell, QColor(255, 0, 0));
  ASSERT_FALSE(red.empty());
  for (const QPoint& p : red) EXPECT_LT(p.x(), cell.left() + 80);
}

// Buttons of other caption colours, in one paint and in the paints after it, each keep theirs.
TEST_F(GridPaintTest, ButtonsOfOtherCaptionColoursKeepTheirOwn) {
  AddColumns();
  const QColor red(255, 0, 0), blue(0, 0, 255);
  for (const QColor& colour : {red, blue, red}) {
    ui::GridRecord record = Record(u"a", u"1");
    record[4] = ui::GridItem::WithButton({u"联系对方", 80, 0,
                                          ui::GridColor{static_cast<std::uint8_t>(colour.red()),
                                                        static_cast<std::uint8_t>(colour.green()),
                                                        static_cast<std::uint8_t>(colour.blue())}});
    grid_->AddRecord(record);
  }
  grid_->Populate();
  for (int paint = 0; paint < 2; ++paint) {
    SCOPED_TRACE(paint);
    const QImage image = Grab();
    for (int row = 0; row < 3; ++row) {
      SCOPED_TRACE(row);
      const QColor own = row == 1 ? blue : red;
      const QColor other = row == 1 ? red : blue;
      EXPECT_FALSE(PixelsOf(image, CellRect(row, 4), own).empty());
      EXPECT_TRUE(PixelsOf(image, CellRect(row, 4), other).empty());
    }
    Viewport()->repaint();
  }
}

// Counts the viewport's paints that had rows to show.
class RowPaints : public QObject {
 public:
  explicit RowPaints(const ui::ReportGrid& grid) : grid_(grid) {}
  int count = 0;

 protected:
  bool eventFilter(QObject* /*watched*/, QEvent* event) override {
    if (event->type() == QEvent::Paint && grid_.RowCount() > 0) ++count;
    return false;
  }

 private:
  const ui::ReportGrid& grid_;
};

// Scripts wait for the hall's rows to be on the screen through this: the handler must neither run
// before the paint of the new rows (the update is still queued behind it) nor more than once.
TEST_F(GridPaintTest, AfterNextPaintRunsOnceBehindThePaintOfTheNewRows) {
  AddColumns();
  QApplication::processEvents();
  RowPaints paints(*grid_);
  Viewport()->installEventFilter(&paints);
  grid_->AddRecord(Record(u"a", u"1"));
  grid_->Populate();

  std::vector<int> paintsSeen;  // at every run of the handler
  grid_->AfterNextPaint([&] { paintsSeen.push_back(paints.count); });
  EXPECT_TRUE(paintsSeen.empty());
  ASSERT_TRUE(QTest::qWaitFor([&] { return !paintsSeen.empty(); }));
  EXPECT_GE(paintsSeen[0], 1);

  Viewport()->repaint();
  QApplication::processEvents();
  EXPECT_EQ(paintsSeen.size(), 1u);
  Viewport()->removeEventFilter(&paints);
}

// Rows already painted as they are need no paint of their own before the handler; any change to
// what they show since then does.
TEST_F(GridPaintTest, AfterNextPaintWaitsForAPaintOnlyWhenTheRowsChangedSinceTheLastOne) {
  AddColumns();
  grid_->AddRecord(Record(u"a", u"1"));
  grid_->Populate();

  struct Step {
    const char* name;
    std::function<void()> change;  // nothing: the rows stay as painted
  };
  const Step steps[] = {
      {"nothing changed", nullptr},
      {"a text changed", [&] { grid_->SetItemText(0, 0, u"b"); }},
      {"a colour changed",
       [&] {
         grid_->SetItemTextColor(0, 1, ui::GridColor{0, 0, 255});
       }},
      {"a row selected", [&] { grid_->SelectRow(0); }},
      {"rows refilled",
       [&] {
         grid_->RemoveAllRecords();
         grid_->AddRecord(Record(u"c", u"2"));
         grid_->Populate();
       }},
      {"a column hidden", [&] { grid_->SetColumnVisible(1, false); }},
      {"a column resized", [&] { View()->horizontalHeader()->resizeSection(0, 50); }},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    Viewport()->repaint();  // the rows as they are, painted
    if (step.change) step.change();
    RowPaints paints(*grid_);
    Viewport()->installEventFilter(&paints);
    int paintsSeen = -1;
    grid_->AfterNextPaint([&] { paintsSeen = paints.count; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return paintsSeen >= 0; }));
    if (step.change) {
      EXPECT_GE(paintsSeen, 1);
    } else {
      EXPECT_EQ(paintsSeen, 0);
    }
    Viewport()->removeEventFilter(&paints);
  }
}

TEST_F(GridPaintTest, AfterNextPaintOfAHiddenGridRunsWithoutWaitingForAPaint) {
  window_->hide();
  bool ran = false;
  grid_->AfterNextPaint([&] { ran = true; });
  EXPECT_FALSE(ran);
  EXPECT_TRUE(QTest::qWaitFor([&] { return ran; }));
}

// Counts every paint of a widget.
class Paints : public QObject {
 public:
  int count = 0;

 protected:
  bool eventFilter(QObject* /*watched*/, QEvent* event) override {
    if (event->type() == QEvent::Paint) ++count;
    return false;
  }
};

// Lets every queued event and zero timer run: whatever the grid left for later.
void Settle() {
  for (int round = 0; round < 5; ++round) {
    QApplication::sendPostedEvents();
    QApplication::processEvents();
  }
}

// A fill of a shown grid is painted once, not once more when the table gets round to laying its
// items out.
TEST_F(GridPaintTest, AFillIsPaintedOnce) {
  AddColumns();
  struct Step {
    const char* name;
    std::function<void()> change;
  };
  const Step steps[] = {
      {"rows filled",
       [&] {
         grid_->RemoveAllRecords();
         for (const char16_t* user : {u"a", u"b", u"c"}) grid_->AddRecord(Record(user, u"1"));
         grid_->Populate();
       }},
      {"rows refilled",
       [&] {
         grid_->RemoveAllRecords();
         grid_->AddRecord(Record(u"d", u"2"));
         grid_->Populate();
       }},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    Settle();
    Paints paints;
    Viewport()->installEventFilter(&paints);
    step.change();
    Settle();
    EXPECT_EQ(paints.count, 1);
    Viewport()->removeEventFilter(&paints);
  }
}

// A window is activated right after its first paint, and again whenever a dialog over it goes:
// the grid and its header paint again only where an inactive window's colours differ.
TEST_F(GridPaintTest, ActivationRepaintsOnlyWhereTheInactiveColoursDiffer) {
  AddColumns();
  grid_->AddRecord(Record(u"a", u"1"));
  grid_->Populate();
  grid_->SelectRow(0);
  QPalette same = window_->palette();
  for (int role = 0; role < QPalette::NColorRoles; ++role) {
    const auto r = static_cast<QPalette::ColorRole>(role);
    same.setBrush(QPalette::Inactive, r, same.brush(QPalette::Active, r));
  }
  QPalette otherSelection = same;
  otherSelection.setColor(QPalette::Inactive, QPalette::Highlight, QColor(200, 200, 200));

  struct Case {
    const char* name;
    QPalette palette;
    bool repainted;
  };
  const Case cases[] = {{"same colours", same, false},
                        {"other selection colour", otherSelection, true}};
  QWidget* header = View()->horizontalHeader()->viewport();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    window_->setPalette(c.palette);
    Settle();
    Paints rows, captions;
    Viewport()->installEventFilter(&rows);
    header->installEventFilter(&captions);
    for (QEvent::Type type : {QEvent::WindowDeactivate, QEvent::WindowActivate}) {
      QEvent event(type);
      QApplication::sendEvent(window_.get(), &event);
      Settle();
    }
    EXPECT_EQ(rows.count > 0, c.repainted);
    EXPECT_EQ(captions.count > 0, c.repainted);
    Viewport()->removeEventFilter(&rows);
    header->removeEventFilter(&captions);
  }
}

class GridRowHeightTest : public GridFixture {
 protected:
  // The chat window's conversation: one column without header, rows as high as their text.
  void SetUpConversation(bool fixedRows) {
    grid_->ShowHeader(false);
    grid_->SetFixedRowHeight(fixedRows);
    grid_->SetGridLines(ui::GridLines::Dashed);
    grid_->AddColumn({u"", 0});
    grid_->AddRecord({ui::GridItem::Text(u"one line")});
    grid_->AddRecord({ui::GridItem::Text(u"2024-05-01 10:00:00\nhello", ui::GridAlign::Right)});
    grid_->AddRecord({ui::GridItem::Text(u"2024-05-01 10:00:01\na\nb\nc")});
    grid_->Populate();
  }
};

TEST_F(GridRowHeightTest, VariableRowsGrowWithTheirLines) {
  SetUpConversation(/*fixedRows=*/false);
  const int lineHeight = View()->fontMetrics().height();
  EXPECT_GE(grid_->RowHeight(1), grid_->RowHeight(0) + lineHeight);
  EXPECT_GE(grid_->RowHeight(2), grid_->RowHeight(1) + 2 * lineHeight);

  // An appended message gets its height when the rows are populated again.
  grid_->AddRecord({ui::GridItem::Text(u"t\nx\ny")});
  grid_->Populate();
  EXPECT_GE(grid_->RowHeight(3), grid_->RowHeight(0) + 2 * lineHeight);
  grid_->ScrollToEnd();
  QApplication::processEvents();
  EXPECT_TRUE(Viewport()->rect().contains(CellRect(3, 0)));
}

TEST_F(GridRowHeightTest, LongTextWrapsIntoMoreLinesInANarrowGrid) {
  SetUpConversation(/*fixedRows=*/false);
  grid_->AddRecord(
      {ui::GridItem::Text(std::u16string(40, u'字') + u"\n" + std::u16string(40, u'字'))});
  grid_->Populate();
  const int wide = grid_->RowHeight(3);
  grid_->Widget()->resize(200, grid_->Widget()->height());
  QApplication::processEvents();
  EXPECT_GT(grid_->RowHeight(3), wide);
}

// A conversation grows a row at a time: the rows shown stay as they are, with their selection.
TEST_F(GridRowHeightTest, AppendedRecordsBecomeNewRowsWithoutARebuild) {
  SetUpConversation(/*fixedRows=*/false);
  grid_->SelectRow(1);
  grid_->SetFocusedRow(1);
  int resets = 0;
  std::vector<std::pair<int, int>> inserted;
  QObject::connect(View()->model(), &QAbstractItemModel::modelReset, [&] { ++resets; });
  QObject::connect(View()->model(), &QAbstractItemModel::rowsInserted,
                   [&](const QModelIndex&, int first, int last) {
                     inserted.push_back({first, last});
                   });

  grid_->AddRecord({ui::GridItem::Text(u"t\nx\ny")});
  grid_->AddRecord({ui::GridItem::Text(u"t\nz", ui::GridAlign::Right)});
  grid_->Populate();

  EXPECT_EQ(resets, 0);
  EXPECT_EQ(inserted, (std::vector<std::pair<int, int>>{{3, 4}}));
  EXPECT_EQ(grid_->RowCount(), 5);
  EXPECT_EQ(grid_->ItemText(4, 0), u"t\nz");
  EXPECT_TRUE(grid_->IsRowSelected(1));
  EXPECT_EQ(grid_->FocusedRow(), 1);
  const int lineHeight = View()->fontMetrics().height();
  EXPECT_GE(grid_->RowHeight(3), grid_->RowHeight(0) + 2 * lineHeight);

  // Emptied and refilled, the grid builds its rows anew.
  grid_->RemoveAllRecords();
  grid_->AddRecord({ui::GridItem::Text(u"new")});
  grid_->Populate();
  EXPECT_EQ(grid_->RowCount(), 1);
  EXPECT_EQ(grid_->ItemText(0, 0), u"new");
}

TEST_F(GridRowHeightTest, ChangedItemShowsItsTextAndColourAndTakesItsHeight) {
  SetUpConversation(/*fixedRows=*/false);
  const int before = grid_->RowHeight(0);
  grid_->SetItemText(0, 0, u"one line\nand\nmore");
  grid_->SetItemTextColor(0, 0, ui::GridColor{128, 128, 128});
  EXPECT_EQ(grid_->ItemText(0, 0), u"one line\nand\nmore");
  EXPECT_EQ(grid_->Item(0, 0)->textColor, (ui::GridColor{128, 128, 128}));
  EXPECT_GT(grid_->RowHeight(0), before);
  // The other rows keep theirs; the colour can be taken away again.
  EXPECT_EQ(grid_->ItemText(1, 0), u"2024-05-01 10:00:00\nhello");
  EXPECT_EQ(grid_->Item(1, 0)->align, ui::GridAlign::Right);
  grid_->SetItemTextColor(0, 0, std::nullopt);
  EXPECT_FALSE(grid_->Item(0, 0)->textColor.has_value());
  EXPECT_EQ(grid_->Item(0, 0)->align, ui::GridAlign::Left);
}

TEST_F(GridRowHeightTest, FixedRowsAreAllOfOneHeight) {
  SetUpConversation(/*fixedRows=*/true);
  EXPECT_EQ(grid_->RowHeight(1), grid_->RowHeight(0));
  EXPECT_EQ(grid_->RowHeight(2), grid_->RowHeight(0));
}

}  // namespace
