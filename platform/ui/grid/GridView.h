#pragma once

// The grid's view over its model: draws the no-items text, lays the visible columns out in
// proportion to their widths, sorts on header clicks, sizes rows, and turns mouse presses on
// painted buttons into button clicks.

#include <QString>
#include <QTableView>
#include <functional>
#include <string_view>
#include <vector>

#include "platform/ui/grid/GridDelegate.h"
#include "platform/ui/grid/GridTypes.h"

namespace ui {

class GridModel;

class GridView : public QTableView {
  Q_OBJECT

 public:
  GridView(GridModel& model, QWidget* parent);

  // Columns from `first` to the last one were added.
  void ColumnsAdded(int first);
  void ColumnVisibilityChanged(int index);
  void RowsRebuilt();
  void RowsAppended(int first);
  // Rows put in among the others; they are not read out as new.
  void RowsInserted(int first, int count);
  void RowChanged(int row);

  void SetNoItemsText(const QString& text);
  const QString& NoItemsText() const { return noItemsText_; }
  void SetAllowSort(bool allow);
  void SortBy(int column, bool ascending);
  void SetAutoColumnSizing(bool on);
  void SetFixedRowHeight(bool fixed);
  void SetGridLines(GridLines lines);
  void AfterNextPaint(std::function<void()> painted);

  std::function<void(const GridButtonClick&)> buttonClicked;
  std::function<void(int, Point)> rightButtonDown;
  std::function<void(int)> focusedRowChanged;

  int FirstVisibleColumn() const;
  // The visible columns, left to right as shown: what assistive technology is told of.
  std::vector<int> ShownColumns() const;

  // Presses a cell's button as a click on it would, reporting the button's lower left corner.
  // False when the cell has no such button.
  bool PressCellButton(int row, int column, int button);
  // New rows at the end are read out to assistive technology as they arrive (a conversation).
  void SetAnnounceNewRows(bool announce) { announceNewRows_ = announce; }

 protected:
  bool viewportEvent(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void updateGeometries() override;
  void changeEvent(QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
  void selectionChanged(const QItemSelection& selected, const QItemSelection& deselected) override;

 private:
  int ButtonAt(const QPoint& point, QModelIndex* index) const;
  bool PressButton(const QPoint& point);
  bool PressFocusedButton(bool menuKey);
  void AnnounceRows(int first);
  void HeaderClicked(int column);
  void SectionResizedByMember(int column, int oldWidth, int newWidth);
  void LayOutColumns();
  void UpdateRowHeights(int first = 0);
  int MeasureRow(int row) const;
  int TextHeight(std::u16string_view text, int width) const;
  void UpdateDefaultRowHeight();
  void LayOutNow();

  GridModel& model_;
  GridPressedButton pressed_;
  std::vector<double> shares_;  // each column's share of the width under automatic sizing
  QString noItemsText_;
  std::function<void()> afterPaint_;
  bool allowSort_ = true;
  bool autoSizing_ = true;
  bool fixedRows_ = true;
  bool layingOut_ = false;
  bool announceNewRows_ = false;
  bool rowsPainted_ = false;  // the whole viewport painted since the rows last changed
  int laidOutWidth_ = -1;
};

}  // namespace ui
