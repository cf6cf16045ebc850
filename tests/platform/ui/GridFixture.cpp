#include "GridFixture.h"

#include <QApplication>
#include <QHeaderView>
#include <QTest>

#include "tasks/TaskHallGrid.h"

GridFixture::GridFixture() : window_(std::make_unique<QWidget>()) {
  window_->resize(900, 400);
  grid_ = std::make_unique<ui::ReportGrid>(window_.get());
  grid_->Widget()->setGeometry(10, 10, 880, 380);
  window_->show();
  window_->activateWindow();
  EXPECT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
}

GridFixture::~GridFixture() {
  grid_.reset();
  window_.reset();
}

void GridFixture::AddHallColumns() {
  for (const korvana::HallColumnSetting& column : korvana::kHallColumns) {
    int index = grid_->AddColumn(ui::GridColumn{column.caption, column.width});
    if (index >= korvana::kFirstHiddenHallColumn) grid_->SetColumnVisible(index, false);
  }
}

ui::GridRecord GridFixture::HallRecord(const std::u16string& user, const std::u16string& price) {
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
