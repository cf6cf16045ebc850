#pragma once

// A report grid shown on its own in a window of fixed size, with helpers to find its cells and
// click them the way a member would.

#include <gtest/gtest.h>

#include <QPoint>
#include <QRect>
#include <QTableView>
#include <QWidget>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/grid/ReportGrid.h"

class GridFixture : public ::testing::Test {
 protected:
  GridFixture();
  ~GridFixture() override;

  // Eight columns (the last three hidden), and rows for them with a button in the fifth.
  void AddColumns();
  static ui::GridRecord Record(const std::u16string& user, const std::u16string& price);

  QTableView* View() const;
  QWidget* Viewport() const;
  QRect CellRect(int row, int column) const;  // in viewport coordinates
  QPoint CellCentre(int row, int column) const { return CellRect(row, column).center(); }
  int ColumnWidth(int column) const;
  QImage Grab() const;
  void ClickHeader(int column);
  // What a member's double click delivers: press, release, double-click press, release.
  void DoubleClick(QPoint at);
  std::u16string ColumnTexts(int column) const;  // the column's texts from top to bottom

  std::unique_ptr<QWidget> window_;
  std::unique_ptr<ui::ReportGrid> grid_;
};
