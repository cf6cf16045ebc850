/*
 * Builds the window and grid that the grid tests share, fills in sample columns and records, and
 * turns cell and header positions into mouse events. Tests see the grid both through its own
 * interface and through the QTableView beneath it.
 */
#include "GridFixture.h"

#include <QApplication>
#include <QHeaderView>
#include <QTest>

namespace {

struct FixtureColumn {
  const char16_t* caption;
  int width;  // a share of the grid's width
};

// A page's worth of columns: five shown, filling the grid as 200:300:1000:300:200, and three
// hidden ones that carry ids.
constexpr FixtureColumn kColumns[] = {
    {u"发布人", 200}, {u"价格", 300},  {u"要求", 1000}, {u"时间", 300},
    {u"", 200},       {u"TASK_ID", 0}, {u"USER_ID", 0}, {u"OWNER_QQ", 0},
};
// Index of the first id column in kColumns. It has to move if a shown column is added before it.
constexpr int kFirstHiddenColumn = 5;

}  // namespace

GridFixture::GridFixture() : window_(std::make_unique<QWidget>()) {
  window_->resize(900, 400);
  grid_ = std::make_unique<ui::ReportGrid>(window_.get());
  grid_->Widget()->setGeometry(10, 10, 880, 380);
  window_->show();
  window_->activateWindow();
  // Waits until the window is on screen, since the tests measure the viewport. EXPECT is used
  // because ASSERT returns from its function, which a constructor does not allow.
  EXPECT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
}

GridFixture::~GridFixture() {
  // The grid was built on the window, and a QWidget deletes its children, so the grid has to go
  // first.
  grid_.reset();
  window_.reset();
}

void GridFixture::AddColumns() {
  for (const FixtureColumn& column : kColumns) {
    int index = grid_->AddColumn(ui::GridColumn{column.caption, column.width});
    if (index >= kFirstHiddenColumn) grid_->SetColumnVisible(index, false);
  }
}

// Items stand in the order of kColumns. The last three are made from the user, so "u1" gives
// "id-u1" and a test can tell which record a row holds after a sort.
ui::GridRecord GridFixture::Record(const std::u16string& user, const std::u16string& price) {
  ui::GridRecord record;
  record.push_back(ui::GridItem::Text(user));
  record.push_back(ui::GridItem::Text(price));
  record.push_back(ui::GridItem::Text(u"要求"));
  record.push_back(ui::GridItem::Text(u"2024-05-01 10:00:00"));
  record.push_back(ui::GridItem::WithButton({u"联系对方", 80, 0, ui::GridColor{255, 0, 0}}));
  record.push_back(ui::GridItem::Text(u"task-" + user));
  record.push_back(ui::GridItem::Text(u"id-" + user));
  record.push_back(ui::GridItem::Text(u"qq-" + user));
  return record;
}

// The cast is unchecked and relies on the grid's widget being a QTableView.
QTableView* GridFixture::View() const { return static_cast<QTableView*>(grid_->Widget()); }

QWidget* GridFixture::Viewport() const { return View()->viewport(); }

QRect GridFixture::CellRect(int row, int column) const {
  return View()->visualRect(View()->model()->index(row, column));
}

int GridFixture::ColumnWidth(int column) const { return View()->columnWidth(column); }

QImage GridFixture::Grab() const {
  QApplication::processEvents();
  return Viewport()->grab().toImage();
}

void GridFixture::ClickHeader(int column) {
  QHeaderView* header = View()->horizontalHeader();
  // Aims at the middle of the section, away from the borders where a press would start a resize.
  QPoint at(header->sectionViewportPosition(column) + header->sectionSize(column) / 2,
            header->height() / 2);
  QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, at);
}

std::u16string GridFixture::ColumnTexts(int column) const {
  std::u16string texts;
  for (int row = 0; row < grid_->RowCount(); ++row) texts += grid_->ItemText(row, column);
  return texts;
}

void GridFixture::DoubleClick(QPoint at) {
  QTest::mouseClick(Viewport(), Qt::LeftButton, {}, at);
  QTest::mouseDClick(Viewport(), Qt::LeftButton, {}, at);
  QTest::mouseRelease(Viewport(), Qt::LeftButton, {}, at);
}
