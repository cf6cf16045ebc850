#pragma once

// The grid's table model: the records, the columns, and the order in which records show as rows.
// Records added since the last Populate() stay out of the rows until the next one, so the view
// never sees a row count that changes under it.

#include <QAbstractTableModel>
#include <functional>
#include <vector>

#include "platform/ui/grid/GridStore.h"
#include "platform/ui/grid/GridTypes.h"

namespace ui {

class GridModel : public QAbstractTableModel {
  Q_OBJECT

 public:
  explicit GridModel(QObject* parent = nullptr);

  // Where a cell's text stands, as the view and the delegate place it.
  static Qt::Alignment Alignment(GridAlign align);

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  bool setData(const QModelIndex& index, const QVariant& value, int role) override;

  int AddColumn(const GridColumn& column);
  // Columns added at once behind the others; returns the first one's index.
  int AddColumns(const std::vector<GridColumn>& columns);
  const GridColumn& Column(int index) const { return columns_[index]; }
  const std::vector<GridColumn>& Columns() const { return columns_; }
  void SetColumnVisible(int index, bool visible) { columns_[index].visible = visible; }
  void SetColumnEditable(int index, bool editable);
  void SetAllowEdit(bool allow);

  void AddRecord(const GridRecord& record) { store_.Add(record); }
  void RemoveAllRecords();
  // Records shown at once as rows from `before` on; -1 when the rows had to be built anew (sorted
  // or not yet populated), else `before`.
  int InsertRecords(int before, const std::vector<GridRecord>& records);
  // Rows from the records. Returns the first new row when the records were only added to rows
  // shown in record order, which then stay as they are (a conversation grows this way); -1 when
  // every row was built anew.
  int Populate();
  int RecordCount() const { return store_.RecordCount(); }
  std::optional<GridCell> Cell(int row, int column) const;
  void SetText(int row, int column, std::u16string_view text);
  void SetTextColor(int row, int column, std::optional<GridColor> color);

  // Orders the rows by the texts of one column, keeping record order among equal texts.
  void SortRows(int column, bool ascending);
  void ClearSort();
  int SortColumn() const { return sortColumn_; }
  bool SortAscending() const { return sortAscending_; }

  void OnValueChanged(std::function<void(int, int, const std::u16string&)> handler) {
    valueChanged_ = std::move(handler);
  }
  // What assistive technology reads for an item (row, item); empty: what the item shows.
  void SetSpokenText(std::function<std::u16string(int, int)> spoken) {
    spokenText_ = std::move(spoken);
  }
  // The text read for a cell: its own spoken text, the captions of its buttons, or its text.
  QString SpokenText(int row, int column) const;
  // A column's name for assistive technology: its caption, or for a column of buttons without
  // one, the caption of the button it shows.
  QString SpokenCaption(int column) const;

 private:
  void ApplySort();
  bool OnlyAppended() const;
  void CellChanged(int row, int column);

  std::vector<GridColumn> columns_;
  GridStore store_;
  std::vector<int> rows_;  // record index of each shown row
  bool rowsInRecordOrder_ = true;
  bool allowEdit_ = false;
  int sortColumn_ = -1;
  bool sortAscending_ = true;
  std::function<void(int, int, const std::u16string&)> valueChanged_;
  std::function<std::u16string(int, int)> spokenText_;
};

}  // namespace ui
