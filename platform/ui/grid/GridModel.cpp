/*
 * Keeps the order in which stored records show as rows: rows_ holds one record index for each row,
 * so sorting moves numbers while the records stay where they are. Reads and edits translate a row
 * through rows_ before they reach the store. Added records get no row until Populate, which
 * appends them to unsorted rows in record order and otherwise rebuilds and sorts.
 * rowsInRecordOrder_ and sortColumn_ decide between the two, so code that reorders rows_ has to
 * keep them true.
 */
#include "platform/ui/grid/GridModel.h"

#include <QColor>
#include <QString>
#include <QStringList>
#include <algorithm>
#include <numeric>

namespace ui {

GridModel::GridModel(QObject* parent) : QAbstractTableModel(parent) {}

// Each result includes AlignVCenter, which GridDelegate::LaidOut tests before it limits the lines
// to the cell's height.
Qt::Alignment GridModel::Alignment(GridAlign align) {
  switch (align) {
    case GridAlign::Center:
      return Qt::AlignHCenter | Qt::AlignVCenter;
    case GridAlign::Right:
      return Qt::AlignRight | Qt::AlignVCenter;
    case GridAlign::Left:
      break;
  }
  return Qt::AlignLeft | Qt::AlignVCenter;
}

int GridModel::rowCount(const QModelIndex& parent) const {
  // A table's cells have no children, so a valid parent has no rows.
  return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int GridModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(columns_.size());
}

std::optional<GridCell> GridModel::Cell(int row, int column) const {
  if (row < 0 || row >= static_cast<int>(rows_.size())) return std::nullopt;
  // The row is checked above, the column by the store. The cell's text and buttons point into the
  // store, so use them before the store next changes.
  return store_.Cell(rows_[row], column);
}

QVariant GridModel::data(const QModelIndex& index, int role) const {
  std::optional<GridCell> cell = Cell(index.row(), index.column());
  if (!cell) return {};
  switch (role) {
    case Qt::DisplayRole:
    // An empty text keeps the style from drawing one under the buttons that GridDelegate paints.
    case Qt::EditRole:
      // Server text is plain text; the item views never interpret markup in it.
      if (cell->buttons != nullptr) return QString();
      return QString::fromUtf16(cell->text.data(), static_cast<qsizetype>(cell->text.size()));
    case Qt::ForegroundRole:
      if (cell->textColor)
        return QColor(cell->textColor->r, cell->textColor->g, cell->textColor->b);
      return {};
    case Qt::TextAlignmentRole:
      return QVariant::fromValue(Alignment(cell->align));
    case Qt::AccessibleTextRole:
      return SpokenText(index.row(), index.column());
    default:
      return {};
  }
}

QVariant GridModel::headerData(int section, Qt::Orientation orientation, int role) const {
  // Rows get no header text; the base class would number them.
  if (orientation != Qt::Horizontal) return {};
  if (section < 0 || section >= static_cast<int>(columns_.size())) return {};
  if (role == Qt::DisplayRole) return QString::fromStdU16String(columns_[section].caption);
  if (role == Qt::AccessibleTextRole) return SpokenCaption(section);
  return {};
}

QString GridModel::SpokenText(int row, int column) const {
  std::optional<GridCell> cell = Cell(row, column);
  if (!cell) return {};
  // The handler gets the shown row, not the record index, and an empty answer falls through to
  // what the cell shows.
  if (spokenText_) {
    std::u16string spoken = spokenText_(row, column);
    if (!spoken.empty()) return QString::fromStdU16String(spoken);
  }
  if (cell->buttons == nullptr) {
    return QString::fromUtf16(cell->text.data(), static_cast<qsizetype>(cell->text.size()));
  }
  QStringList captions;
  for (const GridButton& button : *cell->buttons) {
    captions.push_back(QString::fromStdU16String(button.caption));
  }
  return captions.join(QLatin1Char(' '));
}

// Every row of a window's grid carries the same buttons in a column, so the first row's stand
// for the column.
QString GridModel::SpokenCaption(int column) const {
  // The column is not checked here; headerData does so before it calls.
  const std::u16string& caption = columns_[column].caption;
  if (!caption.empty()) return QString::fromStdU16String(caption);
  std::optional<GridCell> first = Cell(0, column);
  if (!first || first->buttons == nullptr || first->buttons->empty()) return {};
  return QString::fromStdU16String(first->buttons->front().caption);
}

Qt::ItemFlags GridModel::flags(const QModelIndex& index) const {
  Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
  std::optional<GridCell> cell = Cell(index.row(), index.column());
  // The cell test comes first: an invalid index has no cell, so columns_ is not indexed with -1.
  // setData relies on this for its own index.
  if (allowEdit_ && cell && cell->buttons == nullptr && columns_[index.column()].editable) {
    flags |= Qt::ItemIsEditable;
  }
  return flags;
}

bool GridModel::setData(const QModelIndex& index, const QVariant& value, int role) {
  if (role != Qt::EditRole || !(flags(index) & Qt::ItemIsEditable)) return false;
  const int record = rows_[index.row()];
  std::u16string text = value.toString().toStdU16String();
  // An edit that leaves the text as it was changes nothing and tells nobody.
  if (text == store_.Text(record, index.column())) return false;
  // The row keeps its place even when the sort column was edited; the next SortRows or full
  // Populate moves it.
  store_.SetText(record, index.column(), text);
  emit dataChanged(index, index, {Qt::DisplayRole, Qt::EditRole});
  // Only edits made through the view reach this handler; SetText does not call it.
  if (valueChanged_) valueChanged_(index.row(), index.column(), text);
  return true;
}

int GridModel::AddColumn(const GridColumn& column) { return AddColumns({column}); }

int GridModel::AddColumns(const std::vector<GridColumn>& columns) {
  const int first = static_cast<int>(columns_.size());
  if (columns.empty()) return first;
  // Qt takes the last index as inclusive: two columns added to three give 3 and 4. An empty list
  // would give a last index below the first, hence the early return.
  beginInsertColumns(QModelIndex(), first, first + static_cast<int>(columns.size()) - 1);
  columns_.insert(columns_.end(), columns.begin(), columns.end());
  endInsertColumns();
  return first;
}

void GridModel::SetColumnEditable(int index, bool editable) { columns_[index].editable = editable; }

void GridModel::SetAllowEdit(bool allow) { allowEdit_ = allow; }

void GridModel::RemoveAllRecords() {
  beginResetModel();
  store_.Clear();
  std::vector<int>().swap(rows_);
  // The sort column outlives the records, so a later Populate sorts the new ones by it.
  rowsInRecordOrder_ = sortColumn_ < 0;
  endResetModel();
}

int GridModel::Populate() {
  if (OnlyAppended()) {
    const int first = static_cast<int>(rows_.size());
    const int last = store_.RecordCount() - 1;
    if (last < first) return first;
    // The store is not compacted here: it would copy every text on every new row.
    beginInsertRows(QModelIndex(), first, last);
    rows_.resize(static_cast<std::size_t>(last) + 1);
    // Row and record numbers are equal here: with 3 rows and 5 records, first is 3, last is 4, and
    // rows_ gains 3 and 4.
    std::iota(rows_.begin() + first, rows_.end(), first);
    endInsertRows();
    return first;
  }
  beginResetModel();
  store_.Compact();
  rows_.resize(store_.RecordCount());
  // Record order is the starting point for the sort, so equal texts end up in record order.
  std::iota(rows_.begin(), rows_.end(), 0);
  ApplySort();
  rowsInRecordOrder_ = sortColumn_ < 0;
  endResetModel();
  return -1;
}

int GridModel::InsertRecords(int before, const std::vector<GridRecord>& records) {
  const int shown = static_cast<int>(rows_.size());
  if (records.empty()) return before;
  const bool inPlace = rowsInRecordOrder_ && sortColumn_ < 0 && before >= 0 && before <= shown;
  if (!inPlace) {
    // Without rows in record order there is no "before" among them: the records go first.
    store_.Insert(0, records);
    Populate();
    return -1;
  }
  const int last = before + static_cast<int>(records.size()) - 1;
  beginInsertRows(QModelIndex(), before, last);
  store_.Insert(before, records);
  rows_.resize(rows_.size() + records.size());
  // Records still waiting for Populate stay behind the shown ones. With 3 rows and 5 records,
  // inserting 2 at row 1 gives rows 0 to 4 over 7 records, and the last 2 still wait.
  std::iota(rows_.begin(), rows_.end(), 0);
  endInsertRows();
  return before;
}

// Rows already shown, in record order, and no sort to place the new ones: they go at the end.
bool GridModel::OnlyAppended() const {
  // Empty rows do not count, so a first fill takes the full rebuild.
  return !rows_.empty() && rowsInRecordOrder_ && sortColumn_ < 0 &&
         store_.RecordCount() >= static_cast<int>(rows_.size());
}

void GridModel::SetText(int row, int column, std::u16string_view text) {
  // A record without a row yet cannot be reached here; the call is ignored.
  if (row < 0 || row >= static_cast<int>(rows_.size())) return;
  store_.SetText(rows_[row], column, text);
  CellChanged(row, column);
}

void GridModel::SetTextColor(int row, int column, std::optional<GridColor> color) {
  if (row < 0 || row >= static_cast<int>(rows_.size())) return;
  store_.SetTextColor(rows_[row], column, color);
  CellChanged(row, column);
}

void GridModel::CellChanged(int row, int column) {
  const QModelIndex changed = index(row, column);
  emit dataChanged(changed, changed, {Qt::DisplayRole, Qt::ForegroundRole});
}

void GridModel::SortRows(int column, bool ascending) {
  sortColumn_ = column;
  sortAscending_ = ascending;
  rowsInRecordOrder_ = false;
  // Sent before the persistent indexes are read, because views and selections may create theirs in
  // answer to it.
  emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
  // Persistent indexes (the focused row, the selection) follow their records.
  const QModelIndexList before = persistentIndexList();
  std::vector<int> recordOf;
  recordOf.reserve(before.size());
  // Records are noted before ApplySort, while the old row numbers still hold. If rows 0, 1, 2 hold
  // "b", "a", "c", rows_ becomes 1, 0, 2, and an index on row 0 moves to row 1.
  for (const QModelIndex& index : before) recordOf.push_back(rows_[index.row()]);
  ApplySort();
  // Sized by records, not rows, since some records may not be shown yet; those keep -1.
  std::vector<int> rowOfRecord(store_.RecordCount(), -1);
  for (int row = 0; row < static_cast<int>(rows_.size()); ++row) rowOfRecord[rows_[row]] = row;
  QModelIndexList after;
  after.reserve(before.size());
  for (int i = 0; i < before.size(); ++i) {
    after.push_back(index(rowOfRecord[recordOf[i]], before[i].column()));
  }
  changePersistentIndexList(before, after);
  emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

// The rows stay in sorted order for now. rowsInRecordOrder_ remains false, so the next Populate
// rebuilds them in record order.
void GridModel::ClearSort() { sortColumn_ = -1; }

void GridModel::ApplySort() {
  if (sortColumn_ < 0) return;
  const int column = sortColumn_;
  // Texts compare by UTF-16 code units, so "10" comes before "9". A record without this item
  // yields an empty text and sorts as the smallest.
  auto textOf = [this, column](int record) { return store_.Text(record, column); };
  if (sortAscending_) {
    std::stable_sort(rows_.begin(), rows_.end(),
                     [&](int a, int b) { return textOf(a) < textOf(b); });
  } else {
    // The operands are swapped rather than the result reversed, so equal texts keep their previous
    // order in this direction too.
    std::stable_sort(rows_.begin(), rows_.end(),
                     [&](int a, int b) { return textOf(b) < textOf(a); });
  }
}

}  // namespace ui
