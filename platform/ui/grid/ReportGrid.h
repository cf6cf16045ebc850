#pragma once

// The report grid: a table of records whose items are text cells or cells carrying push buttons.
//
// Columns are added in order and keep their index when hidden. Records are added (or removed)
// first and shown only when Populate() builds the rows from them, so a window can refill a grid
// of 100,000 rows and pay for one rebuild. Rows are counted as shown: after a header sort, row n
// is the n-th row on screen. Every call belongs on the user-interface thread.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/grid/GridTypes.h"

class QWidget;

namespace ui {

class ReportGrid {
 public:
  explicit ReportGrid(QWidget* parent);
  ~ReportGrid();
  ReportGrid(const ReportGrid&) = delete;
  ReportGrid& operator=(const ReportGrid&) = delete;

  // The grid's widget, for the window layer to place and show.
  QWidget* Widget() const;

  // Columns. AddColumn returns the new column's index. AddColumns adds several behind the others
  // at once, each shown or hidden as it says, and returns the first one's index: a window sets
  // up its columns this way in one go.
  int AddColumn(const GridColumn& column);
  int AddColumns(const std::vector<GridColumn>& columns);
  int ColumnCount() const;
  const GridColumn& Column(int index) const;
  void SetColumnVisible(int index, bool visible);
  void SetColumnEditable(int index, bool editable);

  // Records and rows.
  void AddRecord(const GridRecord& record);  // the grid keeps its own packed copy
  void RemoveAllRecords();                   // also empties the rows at once
  // Records shown at once as rows from row `before` on (0 ... RowCount()), in their order; the
  // rows there and after move down. Rows sorted by the header are sorted anew instead. Earlier
  // messages put in above a conversation this way are not read out as new rows.
  void InsertRecords(int before, const std::vector<GridRecord>& records);
  // Rows from records, in record order or by the header's sort. Records only added behind rows
  // shown in record order become new rows at the end; the rows before them stay as they are.
  void Populate();
  int RecordCount() const;
  int RowCount() const;
  std::u16string ItemText(int row, int item) const;       // empty outside the row or its items
  std::optional<GridItem> Item(int row, int item) const;  // nullopt outside the row or its items
  // Change a shown text item; the row takes the height its new text needs.
  void SetItemText(int row, int item, std::u16string_view text);
  void SetItemTextColor(int row, int item, std::optional<GridColor> color);  // none: default

  // Header.
  void ShowHeader(bool show);
  void SetAllowColumnSort(bool allow);
  void SetAllowColumnReorder(bool allow);
  void SetAllowColumnResize(bool allow);
  // On: the visible columns fill the width in proportion to their widths, and a border the
  // member drags takes its width from the next column. Off: columns keep their own widths.
  void SetAutoColumnSizing(bool on);
  void SortBy(int column, bool ascending);  // as a header click would; the rows are re-sorted
  int SortColumn() const;                   // -1 when the rows are in record order
  bool SortAscending() const;

  // Look and behaviour.
  void SetNoItemsText(std::u16string_view text);
  std::u16string NoItemsText() const;
  void SetFixedRowHeight(bool fixed);  // off: each row as high as its wrapped text needs
  int RowHeight(int row) const;
  void SetGridLines(GridLines lines);
  void SetAllowEdit(bool allow);  // in-place editing, started by a double click or F2
  void SetMultipleSelection(bool multiple);

  // The item that identifies a record. A refill (RemoveAllRecords, then Populate) puts the focus
  // and the selection back on the rows whose records carry the same key, where they are still
  // there; without a key (-1, the default) a refill leaves no row focused or selected.
  void SetRecordKey(int item);

  // Assistive technology.
  // New rows added at the end are read out as they arrive (a conversation).
  void SetAnnounceNewRows(bool announce);
  // What is read for an item (row, item) in place of what it shows; an empty answer reads what
  // it shows. The look stays as it is.
  void SetSpokenText(std::function<std::u16string(int, int)> spoken);

  // Focus, selection, scrolling.
  int FocusedRow() const;  // -1 when none
  void SetFocusedRow(int row);
  void SelectRow(int row);  // the only selected row afterwards
  bool IsRowSelected(int row) const;
  void ScrollToEnd();
  int RowAt(Point client) const;  // -1 below the last row or on the header

  // Runs `painted` once, on the user-interface thread, once a paint that shows the rows as they
  // are now has been handed to the screen: after the grid's next paint, or at once (still posted)
  // when such a paint has already been made and nothing changed since. At once too when the grid
  // is not shown, since no paint would come. A second call replaces a waiting handler.
  void AfterNextPaint(std::function<void()> painted);

  // Notifications, raised on the user-interface thread; each call replaces the earlier handler.
  void OnButtonClick(std::function<void(const GridButtonClick&)> handler);
  // An in-place edit committed a changed text: row, column, new text (already stored).
  void OnValueChanged(std::function<void(int, int, const std::u16string&)> handler);
  void OnFocusedRowChanged(std::function<void(int)> handler);
  // A right-button press reached the grid: the row under it (-1 for none), the screen point.
  void OnRightButtonDown(std::function<void(int, Point)> handler);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace ui
