/*
 * Joins a model that holds the records to a view that shows them, so that callers touch neither
 * directly. A change to records or columns goes to the model first and then to the view, which
 * reads the new state back from the model to measure and repaint. Rows are counted as shown, items
 * by their column's index. A refill runs RemoveAllRecords, AddRecord for the new records, then
 * Populate; with a record key set, focus and selection are carried across it by key text, since
 * row numbers may change.
 */
#include "platform/ui/grid/ReportGrid.h"

#include <QHeaderView>
#include <QItemSelectionModel>
#include <QPointer>
#include <algorithm>

#include "platform/ui/grid/GridModel.h"
#include "platform/ui/grid/GridView.h"

namespace ui {

// The view owns the model (as its Qt child), and the window's widget tree owns the view; the
// grid deletes the view itself only if that tree has not done so yet.
struct ReportGrid::Impl {
  GridModel* model = nullptr;
  // Turns null when the widget tree deletes the view, which is how the destructor knows that
  // nothing is left to delete.
  QPointer<GridView> view;
  // The item whose text identifies a record across a refill; a negative value turns the keeping of
  // focus and selection off.
  int keyItem = -1;
  // What a refill puts back: the keys of the focused and the selected records, the focused
  // item's column. Kept from the first RemoveAllRecords until the Populate after it.
  bool keysKept = false;
  std::optional<std::u16string> focusedKey;
  int focusedColumn = -1;
  std::vector<std::u16string> selectedKeys;

  void KeepPlace();
  void RestorePlace();
};

// The early return on keysKept matters when RemoveAllRecords runs twice before Populate: the
// second call would read an already emptied grid and overwrite the good keys with nothing.
void ReportGrid::Impl::KeepPlace() {
  if (keyItem < 0 || keysKept) return;
  keysKept = true;
  focusedKey.reset();
  selectedKeys.clear();
  const QModelIndex current = view->currentIndex();
  if (current.isValid()) {
    std::optional<GridCell> cell = model->Cell(current.row(), keyItem);
    // Copied, because the cell's text is a view into the store and ends with the records about to
    // be removed.
    if (cell) focusedKey = std::u16string(cell->text);
    // Left at its old value when nothing is focused; RestorePlace reads it only after focusedKey
    // has matched a row.
    focusedColumn = current.column();
  }
  for (const QModelIndex& index : view->selectionModel()->selectedRows()) {
    std::optional<GridCell> cell = model->Cell(index.row(), keyItem);
    if (cell) selectedKeys.emplace_back(cell->text);
  }
}

// Finds the kept keys again in one pass over the new rows. Keys may repeat: the first match takes
// the focus, while every match is selected. With "b" both focused and selected, new rows a, b, b
// give focus on row 1 and selection on rows 1 and 2. Keys that are gone are simply dropped.
void ReportGrid::Impl::RestorePlace() {
  if (!keysKept) return;
  keysKept = false;
  QItemSelection selection;
  int focusedRow = -1;
  for (int row = 0; row < model->rowCount(); ++row) {
    std::optional<GridCell> cell = model->Cell(row, keyItem);
    if (!cell) continue;
    if (focusedKey && focusedRow < 0 && cell->text == *focusedKey) focusedRow = row;
    if (std::find(selectedKeys.begin(), selectedKeys.end(), cell->text) != selectedKeys.end()) {
      // Spans the first to the last column, because selectedRows reports only rows selected in
      // full.
      selection.select(model->index(row, 0), model->index(row, model->columnCount() - 1));
    }
  }
  QItemSelectionModel* selected = view->selectionModel();
  if (focusedRow >= 0) {
    const int column = focusedColumn >= 0 && !view->isColumnHidden(focusedColumn)
                           ? focusedColumn
                           : view->FirstVisibleColumn();
    // NoUpdate moves the focus without touching the selection. The view's focusedRowChanged
    // handler can run inside this call, before the selection below is back.
    selected->setCurrentIndex(model->index(focusedRow, column), QItemSelectionModel::NoUpdate);
  }
  // Also runs with an empty selection, which then clears whatever was selected.
  selected->select(selection, QItemSelectionModel::ClearAndSelect);
  selectedKeys.clear();
  focusedKey.reset();
}

ReportGrid::ReportGrid(QWidget* parent) : impl_(std::make_unique<Impl>()) {
  impl_->model = new GridModel();
  impl_->view = new GridView(*impl_->model, parent);
  // The view's constructor needs the model to exist, so the model can get its parent only
  // afterwards.
  impl_->model->setParent(impl_->view);
}

ReportGrid::~ReportGrid() { delete impl_->view.data(); }

QWidget* ReportGrid::Widget() const { return impl_->view; }

int ReportGrid::AddColumn(const GridColumn& column) { return AddColumns({column}); }

int ReportGrid::AddColumns(const std::vector<GridColumn>& columns) {
  const int first = impl_->model->AddColumns(columns);
  impl_->view->ColumnsAdded(first);
  return first;
}

int ReportGrid::ColumnCount() const { return impl_->model->columnCount(); }

const GridColumn& ReportGrid::Column(int index) const { return impl_->model->Column(index); }

// The model comes first: the view reads the column's visible flag back from it.
void ReportGrid::SetColumnVisible(int index, bool visible) {
  impl_->model->SetColumnVisible(index, visible);
  impl_->view->ColumnVisibilityChanged(index);
}

void ReportGrid::SetColumnEditable(int index, bool editable) {
  impl_->model->SetColumnEditable(index, editable);
}

// The view is not told here; Populate does that once for all added records.
void ReportGrid::AddRecord(const GridRecord& record) { impl_->model->AddRecord(record); }

void ReportGrid::RemoveAllRecords() {
  // Must come before the removal, as it reads the focus, the selection and the key texts of the
  // old rows.
  impl_->KeepPlace();
  impl_->model->RemoveAllRecords();
  impl_->view->RowsRebuilt();
}

void ReportGrid::InsertRecords(int before, const std::vector<GridRecord>& records) {
  const int first = impl_->model->InsertRecords(before, records);
  // A negative answer means the rows were rebuilt as a whole; otherwise only the inserted rows
  // need measuring.
  if (first < 0) {
    impl_->view->RowsRebuilt();
  } else {
    impl_->view->RowsInserted(first, static_cast<int>(records.size()));
  }
}

// A negative answer from the model calls for a full rebuild, and the place is restored once the
// rows are laid out. Otherwise it is the first appended row: with 42 rows and an answer of 40,
// only rows 40 and 41 are measured and, if asked for, read out. RestorePlace does nothing unless
// keys were kept.
void ReportGrid::Populate() {
  const int firstNew = impl_->model->Populate();
  if (firstNew < 0) {
    impl_->view->RowsRebuilt();
    impl_->RestorePlace();
  } else {
    impl_->RestorePlace();
    impl_->view->RowsAppended(firstNew);
  }
}

int ReportGrid::RecordCount() const { return impl_->model->RecordCount(); }

int ReportGrid::RowCount() const { return impl_->model->rowCount(); }

// A missing cell and an empty text both give an empty string; Item tells them apart.
std::u16string ReportGrid::ItemText(int row, int item) const {
  std::optional<GridCell> cell = impl_->model->Cell(row, item);
  return cell ? std::u16string(cell->text) : std::u16string();
}

std::optional<GridItem> ReportGrid::Item(int row, int item) const {
  std::optional<GridCell> cell = impl_->model->Cell(row, item);
  if (!cell) return std::nullopt;
  GridItem copy = GridItem::Text(std::u16string(cell->text), cell->align);
  copy.textColor = cell->textColor;
  if (cell->buttons != nullptr) copy.buttons = *cell->buttons;
  return copy;
}

void ReportGrid::SetItemText(int row, int item, std::u16string_view text) {
  impl_->model->SetText(row, item, text);
  impl_->view->RowChanged(row);
}

void ReportGrid::SetItemTextColor(int row, int item, std::optional<GridColor> color) {
  impl_->model->SetTextColor(row, item, color);
  impl_->view->RowChanged(row);
}

void ReportGrid::ShowHeader(bool show) { impl_->view->horizontalHeader()->setVisible(show); }

void ReportGrid::SetAllowColumnSort(bool allow) { impl_->view->SetAllowSort(allow); }

void ReportGrid::SetAllowColumnReorder(bool allow) {
  impl_->view->horizontalHeader()->setSectionsMovable(allow);
}

void ReportGrid::SetAllowColumnResize(bool allow) {
  impl_->view->horizontalHeader()->setSectionResizeMode(allow ? QHeaderView::Interactive
                                                              : QHeaderView::Fixed);
}

void ReportGrid::SetAutoColumnSizing(bool on) { impl_->view->SetAutoColumnSizing(on); }

void ReportGrid::SortBy(int column, bool ascending) { impl_->view->SortBy(column, ascending); }

int ReportGrid::SortColumn() const { return impl_->model->SortColumn(); }

bool ReportGrid::SortAscending() const { return impl_->model->SortAscending(); }

void ReportGrid::SetNoItemsText(std::u16string_view text) {
  impl_->view->SetNoItemsText(QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size())));
}

std::u16string ReportGrid::NoItemsText() const {
  return impl_->view->NoItemsText().toStdU16String();
}

void ReportGrid::SetFixedRowHeight(bool fixed) { impl_->view->SetFixedRowHeight(fixed); }

int ReportGrid::RowHeight(int row) const { return impl_->view->rowHeight(row); }

void ReportGrid::SetGridLines(GridLines lines) { impl_->view->SetGridLines(lines); }

void ReportGrid::SetAllowEdit(bool allow) {
  impl_->model->SetAllowEdit(allow);
  // F2 is handled by the view itself, only where double clicks edit.
  impl_->view->setEditTriggers(allow ? QAbstractItemView::DoubleClicked
                                     : QAbstractItemView::NoEditTriggers);
}

void ReportGrid::SetMultipleSelection(bool multiple) {
  impl_->view->setSelectionMode(multiple ? QAbstractItemView::ExtendedSelection
                                         : QAbstractItemView::SingleSelection);
}

// Keep the same item between RemoveAllRecords and Populate, or the kept keys are compared with
// another column's texts.
void ReportGrid::SetRecordKey(int item) { impl_->keyItem = item; }

void ReportGrid::SetAnnounceNewRows(bool announce) { impl_->view->SetAnnounceNewRows(announce); }

void ReportGrid::SetSpokenText(std::function<std::u16string(int, int)> spoken) {
  impl_->model->SetSpokenText(std::move(spoken));
}

int ReportGrid::FocusedRow() const {
  QModelIndex current = impl_->view->currentIndex();
  return current.isValid() ? current.row() : -1;
}

void ReportGrid::SetFocusedRow(int row) {
  if (row < 0 || row >= RowCount()) return;
  // The focused column stays: a member who pressed a row's button from the keyboard stays on it.
  const QModelIndex current = impl_->view->currentIndex();
  const int column = current.isValid() && !impl_->view->isColumnHidden(current.column())
                         ? current.column()
                         : impl_->view->FirstVisibleColumn();
  QModelIndex index = impl_->model->index(row, column);
  // Moves the focus only; callers that want the row selected as well call SelectRow.
  impl_->view->selectionModel()->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
  impl_->view->scrollTo(index);
}

// Replaces the whole selection with this row and leaves the focus where it is.
void ReportGrid::SelectRow(int row) {
  if (row < 0 || row >= RowCount()) return;
  impl_->view->selectionModel()->select(
      impl_->model->index(row, 0), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

bool ReportGrid::IsRowSelected(int row) const {
  if (row < 0 || row >= RowCount()) return false;
  return impl_->view->selectionModel()->isRowSelected(row, QModelIndex());
}

void ReportGrid::ScrollToEnd() { impl_->view->scrollToBottom(); }

// The point is relative to the whole widget, header and frame included. With a 1 pixel frame and a
// 24 pixel header, y = 30 becomes 5 in the viewport. Points outside the viewport, or below the
// last row, give -1.
int ReportGrid::RowAt(Point client) const {
  GridView* view = impl_->view;
  QPoint inViewport = view->viewport()->mapFrom(view, QPoint(client.x, client.y));
  if (!view->viewport()->rect().contains(inViewport)) return -1;
  return view->rowAt(inViewport.y());
}

// Only one handler waits at a time: a further call drops one still waiting for its paint.
void ReportGrid::AfterNextPaint(std::function<void()> painted) {
  impl_->view->AfterNextPaint(std::move(painted));
}

void ReportGrid::OnButtonClick(std::function<void(const GridButtonClick&)> handler) {
  impl_->view->buttonClicked = std::move(handler);
}

void ReportGrid::OnValueChanged(std::function<void(int, int, const std::u16string&)> handler) {
  impl_->model->OnValueChanged(std::move(handler));
}

void ReportGrid::OnFocusedRowChanged(std::function<void(int)> handler) {
  impl_->view->focusedRowChanged = std::move(handler);
}

// The handler runs before the table handles the press, so it still sees the old selection; its row
// is -1 where no row lies under the pointer.
void ReportGrid::OnRightButtonDown(std::function<void(int, Point)> handler) {
  impl_->view->rightButtonDown = std::move(handler);
}

}  // namespace ui
