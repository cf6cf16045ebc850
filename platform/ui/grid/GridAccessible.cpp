/*
 * Presents the grid to assistive technology as a table of its shown columns. GridAccessible makes
 * a GridCellAccessible when a cell is first asked for, registers it with QAccessible and keeps its
 * id in cells_; the cell finds its table again through the view. Column numbers in this interface
 * count shown columns, and ModelColumn and ShownColumn translate them to and from the model's.
 * Children are numbered row by row, with the header, when shown, as the first row. A model change
 * deletes the cells, so pointers to them do not outlast it.
 */
#include "platform/ui/grid/GridAccessible.h"

#include <QHeaderView>
#include <QItemSelectionModel>
#include <QPersistentModelIndex>
#include <QPointer>
#include <QWidget>

#include "platform/ui/grid/GridModel.h"
#include "platform/ui/grid/GridView.h"

namespace ui {
namespace {

// One cell of the grid, or (row -1) the header of a column. The grid hands these out and forgets
// them whenever its rows or columns change, as it cannot tell which ones still stand.
class GridCellAccessible : public QAccessibleInterface,
                           public QAccessibleTableCellInterface,
                           public QAccessibleActionInterface,
                           public QAccessibleTextInterface {
 public:
  GridCellAccessible(GridView* view, int row, int column)
      : view_(view), row_(row), column_(column) {}

  // The accessible object.
  bool isValid() const override {
    // A cell can outlast its view or its place in the grid, so the view, the row and the column
    // are tested afresh. A header passes the row test with its -1.
    return view_ != nullptr && Table() != nullptr && row_ < Table()->rowCount() &&
           ModelColumn() >= 0;
  }
  // A cell has no QObject behind it; QAccessible knows it by its registered id.
  QObject* object() const override { return nullptr; }
  QWindow* window() const override {
    QAccessibleInterface* table = Table();
    return table != nullptr ? table->window() : nullptr;
  }
  QAccessibleInterface* focusChild() const override { return nullptr; }
  QAccessibleInterface* childAt(int, int) const override { return nullptr; }
  QAccessibleInterface* parent() const override { return Table(); }
  QAccessibleInterface* child(int) const override { return nullptr; }
  int childCount() const override { return 0; }
  int indexOfChild(const QAccessibleInterface*) const override { return -1; }
  void setText(QAccessible::Text, const QString&) override {}

  QString text(QAccessible::Text kind) const override {
    if (kind != QAccessible::Name || !isValid()) return {};
    GridModel* model = Table()->Model();
    return IsHeader() ? model->SpokenCaption(ModelColumn())
                      : model->SpokenText(row_, ModelColumn());
  }

  QRect rect() const override {
    if (!isValid()) return {};
    if (IsHeader()) {
      const QHeaderView* header = view_->horizontalHeader();
      const int column = ModelColumn();
      // Header sections are placed by model column, in the coordinates of the header's own
      // viewport, which is not that of the cells.
      QRect section(header->sectionViewportPosition(column), 0, header->sectionSize(column),
                    header->height());
      return QRect(header->viewport()->mapToGlobal(section.topLeft()), section.size());
    }
    QRect cell = view_->visualRect(Index());
    return QRect(view_->viewport()->mapToGlobal(cell.topLeft()), cell.size());
  }

  QAccessible::Role role() const override {
    return IsHeader() ? QAccessible::ColumnHeader : QAccessible::Cell;
  }

  QAccessible::State state() const override {
    QAccessible::State state;
    if (!isValid()) {
      state.invalid = true;
      return state;
    }
    if (!view_->isEnabled()) state.disabled = true;
    // A header stops here: what follows is about focus and selection, and needs a model index,
    // which row -1 does not have.
    if (IsHeader()) return state;
    const QRect shown = view_->viewport()->rect();
    // A cell that is partly scrolled out still counts as on screen; one with no pixel in the
    // viewport does not.
    if (!shown.intersects(view_->visualRect(Index()))) state.offscreen = true;
    state.focusable = true;
    state.selectable = true;
    state.multiSelectable = view_->selectionMode() == QAbstractItemView::ExtendedSelection ||
                            view_->selectionMode() == QAbstractItemView::MultiSelection;
    if (isSelected()) state.selected = true;
    const QModelIndex current = view_->currentIndex();
    // The current cell stays active while the focus is in another widget, and is focused only when
    // the grid itself has the focus.
    if (current.row() == row_ && current.column() == ModelColumn()) {
      state.active = true;
      if (view_->hasFocus()) state.focused = true;
    }
    if (Table()->Model()->flags(Index()) & Qt::ItemIsEditable) state.editable = true;
    return state;
  }

  void* interface_cast(QAccessible::InterfaceType type) override {
    switch (type) {
      case QAccessible::TableCellInterface:
        return static_cast<QAccessibleTableCellInterface*>(this);
      case QAccessible::ActionInterface:
        return IsHeader() ? nullptr : static_cast<QAccessibleActionInterface*>(this);
      case QAccessible::TextInterface:
        return IsHeader() ? nullptr : static_cast<QAccessibleTextInterface*>(this);
      default:
        return nullptr;
    }
  }

  // The table cell.
  int columnExtent() const override { return 1; }
  int rowExtent() const override { return 1; }
  QList<QAccessibleInterface*> columnHeaderCells() const override {
    QAccessibleInterface* header = Table() != nullptr ? Table()->HeaderAt(column_) : nullptr;
    return header != nullptr ? QList<QAccessibleInterface*>{header}
                             : QList<QAccessibleInterface*>{};
  }
  QList<QAccessibleInterface*> rowHeaderCells() const override { return {}; }
  int columnIndex() const override { return column_; }
  int rowIndex() const override { return row_; }
  bool isSelected() const override {
    // Selection is judged by whole rows, so the shown cells of a selected row all answer alike.
    return isValid() && !IsHeader() && view_->selectionModel()->isRowSelected(row_, {});
  }
  QAccessibleInterface* table() const override { return Table(); }

  // Actions: a button cell is pressed; any cell can be made the focused one.
  QStringList actionNames() const override {
    QStringList names;
    if (HasButton()) names << pressAction();
    names << setFocusAction();
    return names;
  }
  QStringList keyBindingsForAction(const QString& name) const override {
    if (name == pressAction()) return {QStringLiteral("Space")};
    return {};
  }
  // Run from the event loop, not inside the request of the assistive technology: the button's
  // handler may open a menu or a modal window, whose loop would hold that request up.
  void doAction(const QString& name) override {
    if (!isValid()) return;
    // The press runs later, when rows may have moved or the view may be gone. The persistent index
    // follows its row and turns invalid if that is removed, and the QPointer turns null with the
    // view. The cell itself is not captured, because Forget may have deleted it by then.
    QPersistentModelIndex index(Index());
    QPointer<GridView> view = view_;
    if (name == pressAction() && HasButton()) {
      QMetaObject::invokeMethod(
          view_.data(),
          [view, index] {
            if (view != nullptr && index.isValid()) {
              view->PressCellButton(index.row(), index.column(), 0);
            }
          },
          Qt::QueuedConnection);
    } else if (name == setFocusAction()) {
      view_->setFocus(Qt::OtherFocusReason);
      // Moving to a cell also selects its whole row and drops the earlier selection, in multiple
      // selection modes too.
      view_->selectionModel()->setCurrentIndex(
          index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    }
  }

  // Text, read only: screen readers announce a new row as text inserted into its cell.
  void selection(int, int* start, int* end) const override { *start = *end = 0; }
  int selectionCount() const override { return 0; }
  void addSelection(int, int) override {}
  void removeSelection(int) override {}
  void setSelection(int, int, int) override {}
  int cursorPosition() const override { return 0; }
  void setCursorPosition(int) override {}
  QString text(int start, int end) const override {
    // `end` is exclusive: 2 and 5 on "abcdef" give the three characters "cde".
    return text(QAccessible::Name).mid(start, end - start);
  }
  // As the text is one piece, nothing lies before it or after it: this gives an empty range at its
  // start, and textAfterOffset one at its end.
  QString textBeforeOffset(int, QAccessible::TextBoundaryType, int* start,
                           int* end) const override {
    *start = *end = 0;
    return {};
  }
  QString textAfterOffset(int, QAccessible::TextBoundaryType, int* start, int* end) const override {
    *start = *end = characterCount();
    return {};
  }
  // A cell reads as one piece, whatever the boundary asked for.
  QString textAtOffset(int, QAccessible::TextBoundaryType, int* start, int* end) const override {
    const QString whole = text(QAccessible::Name);
    *start = 0;
    *end = static_cast<int>(whole.size());
    return whole;
  }
  int characterCount() const override { return static_cast<int>(text(QAccessible::Name).size()); }
  QRect characterRect(int) const override { return {}; }
  int offsetAtPoint(const QPoint&) const override { return -1; }
  void scrollToSubstring(int, int) override {}
  QString attributes(int, int* start, int* end) const override {
    *start = 0;
    *end = characterCount();
    return {};
  }

 private:
  GridAccessible* Table() const {
    if (view_ == nullptr) return nullptr;
    // The cast relies on Create being the factory that answers for the view. The table is looked
    // up on each call, so no pointer to it can go stale here.
    return static_cast<GridAccessible*>(QAccessible::queryAccessibleInterface(view_.data()));
  }
  bool IsHeader() const { return row_ < 0; }
  int ModelColumn() const { return Table() != nullptr ? Table()->ModelColumn(column_) : -1; }
  // Follows view_ without a test, so callers check isValid() first.
  QModelIndex Index() const { return view_->model()->index(row_, ModelColumn()); }
  bool HasButton() const {
    if (!isValid() || IsHeader()) return false;
    std::optional<GridCell> cell = Table()->Model()->Cell(row_, ModelColumn());
    // No cell, no button list and an empty list all mean that there is nothing to press.
    return cell && cell->buttons != nullptr && !cell->buttons->empty();
  }

  // Becomes null when the view is destroyed, which isValid() and Table() test for.
  QPointer<GridView> view_;
  int row_;
  int column_;  // among the shown columns
};

}  // namespace

GridAccessible::GridAccessible(GridView* view) : QAccessibleWidget(view, QAccessible::Table) {}

// The cells are registered with QAccessible and have to be deleted through it; dropping the ids in
// cells_ would leave them behind.
GridAccessible::~GridAccessible() { Forget(); }

QAccessibleInterface* GridAccessible::Create(const QString&, QObject* object) {
  // Null for other classes lets Qt try its remaining factories.
  if (auto* view = qobject_cast<GridView*>(object)) return new GridAccessible(view);
  return nullptr;
}

GridView* GridAccessible::View() const { return static_cast<GridView*>(widget()); }

GridModel* GridAccessible::Model() const { return static_cast<GridModel*>(View()->model()); }

int GridAccessible::ModelColumn(int column) const {
  // The list holds model columns in the order shown. With {2, 0, 5}, shown column 1 is model
  // column 0 and shown column 3 gives -1; the other way, ShownColumn(5) is 2 and ShownColumn(1) is
  // -1, as that column is hidden.
  const std::vector<int> shown = View()->ShownColumns();
  return column >= 0 && column < static_cast<int>(shown.size()) ? shown[column] : -1;
}

int GridAccessible::ShownColumn(int modelColumn) const {
  const std::vector<int> shown = View()->ShownColumns();
  for (int i = 0; i < static_cast<int>(shown.size()); ++i) {
    if (shown[i] == modelColumn) return i;
  }
  return -1;
}

bool GridAccessible::HeaderShown() const { return !View()->horizontalHeader()->isHidden(); }

int GridAccessible::columnCount() const { return static_cast<int>(View()->ShownColumns().size()); }

int GridAccessible::rowCount() const { return Model()->rowCount(); }

int GridAccessible::childCount() const {
  // The header counts as one more row: 10 rows of 3 columns make 33 children with it and 30
  // without.
  return (rowCount() + (HeaderShown() ? 1 : 0)) * columnCount();
}

QAccessibleInterface* GridAccessible::Cell(int row, int column) const {
  // Row -1 is let through for the header. Column -1 ends here, so callers can pass on what
  // ShownColumn returns for a hidden column without testing it.
  if (column < 0 || column >= columnCount() || row < -1 || row >= rowCount()) return nullptr;
  // Adding 1 to the row gives the header 0 in the upper half and keeps the key non-negative. Row
  // 2, column 5 becomes 3 << 32 | 5, which no other cell shares.
  const qint64 key = (static_cast<qint64>(row + 1) << 32) | static_cast<quint32>(column);
  auto found = cells_.constFind(key);
  if (found != cells_.constEnd()) return QAccessible::accessibleInterface(found.value());
  auto* cell = new GridCellAccessible(View(), row, column);
  // Registering hands the cell to QAccessible, and the table keeps just the id. Later requests for
  // the same place get the same object until Forget runs.
  cells_.insert(key, QAccessible::registerAccessibleInterface(cell));
  return cell;
}

QAccessibleInterface* GridAccessible::cellAt(int row, int column) const {
  // Cell would answer row -1 with a header, which is not a data cell of the table.
  return row >= 0 ? Cell(row, column) : nullptr;
}

QAccessibleInterface* GridAccessible::HeaderAt(int column) const {
  return HeaderShown() ? Cell(-1, column) : nullptr;
}

QAccessibleInterface* GridAccessible::child(int index) const {
  const int columns = columnCount();
  if (index < 0 || columns == 0 || index >= childCount()) return nullptr;
  // With 3 columns and a header, index 7 is row 7 / 3 - 1 = 1, column 7 % 3 = 1. Without the
  // header it is row 2, column 1.
  const int row = index / columns - (HeaderShown() ? 1 : 0);
  return Cell(row, index % columns);
}

int GridAccessible::indexOfChild(const QAccessibleInterface* child) const {
  const QAccessibleTableCellInterface* cell =
      child != nullptr ? const_cast<QAccessibleInterface*>(child)->tableCellInterface() : nullptr;
  // Something that is not a table cell, or is a cell of another table, is no child of this one.
  if (cell == nullptr || child->parent() != this) return -1;
  const int row = child->role() == QAccessible::ColumnHeader ? -1 : cell->rowIndex();
  // The reverse of child(): row 1, column 1 under a header with 3 columns gives (1 + 1) * 3 + 1 =
  // 7.
  return (row + (HeaderShown() ? 1 : 0)) * columnCount() + cell->columnIndex();
}

QAccessibleInterface* GridAccessible::childAt(int x, int y) const {
  // The point comes in screen coordinates. The cells are tried first, then the header, which has a
  // viewport of its own and needs a second mapping.
  const QPoint inViewport = View()->viewport()->mapFromGlobal(QPoint(x, y));
  const QModelIndex index = View()->indexAt(inViewport);
  if (index.isValid()) return Cell(index.row(), ShownColumn(index.column()));
  const QHeaderView* header = View()->horizontalHeader();
  const QPoint inHeader = header->viewport()->mapFromGlobal(QPoint(x, y));
  if (HeaderShown() && header->viewport()->rect().contains(inHeader)) {
    // Beyond the last section logicalIndexAt gives -1, which passes through ShownColumn and ends
    // as null in Cell.
    return HeaderAt(ShownColumn(header->logicalIndexAt(inHeader)));
  }
  return nullptr;
}

QAccessibleInterface* GridAccessible::focusChild() const {
  const QModelIndex current = View()->currentIndex();
  if (!View()->hasFocus() || !current.isValid()) return nullptr;
  return Cell(current.row(), ShownColumn(current.column()));
}

void* GridAccessible::interface_cast(QAccessible::InterfaceType type) {
  // The cast has to come before the conversion to void*: the table interface is a second base
  // class, at another address than the object's first.
  if (type == QAccessible::TableInterface) return static_cast<QAccessibleTableInterface*>(this);
  return QAccessibleWidget::interface_cast(type);
}

QString GridAccessible::columnDescription(int column) const {
  const int modelColumn = ModelColumn(column);
  return modelColumn >= 0 ? Model()->SpokenCaption(modelColumn) : QString();
}

int GridAccessible::selectedRowCount() const {
  return static_cast<int>(View()->selectionModel()->selectedRows().size());
}

// Hidden columns are left out: 2 selected rows with 3 shown columns count as 6 cells.
int GridAccessible::selectedCellCount() const { return selectedRowCount() * columnCount(); }

QList<int> GridAccessible::selectedRows() const {
  QList<int> rows;
  for (const QModelIndex& index : View()->selectionModel()->selectedRows()) {
    rows.push_back(index.row());
  }
  // The selection model does not promise row order. Sorting also puts selectedCells in the order
  // of the table.
  std::sort(rows.begin(), rows.end());
  return rows;
}

QList<QAccessibleInterface*> GridAccessible::selectedCells() const {
  QList<QAccessibleInterface*> cells;
  const int columns = columnCount();
  for (int row : selectedRows()) {
    for (int column = 0; column < columns; ++column) cells.push_back(Cell(row, column));
  }
  return cells;
}

bool GridAccessible::isRowSelected(int row) const {
  return View()->selectionModel()->isRowSelected(row, {});
}

bool GridAccessible::selectRow(int row) {
  if (row < 0 || row >= rowCount()) return false;
  const bool single = View()->selectionMode() == QAbstractItemView::SingleSelection;
  // The selection model does not know the view's selection mode, so in single mode the old row is
  // cleared here; otherwise the row is added to the selection. The Rows flag widens the index in
  // column 0 to the whole row, even if that column is hidden.
  View()->selectionModel()->select(
      Model()->index(row, 0),
      (single ? QItemSelectionModel::ClearAndSelect : QItemSelectionModel::Select) |
          QItemSelectionModel::Rows);
  return true;
}

bool GridAccessible::unselectRow(int row) {
  if (row < 0 || row >= rowCount()) return false;
  View()->selectionModel()->select(Model()->index(row, 0),
                                   QItemSelectionModel::Deselect | QItemSelectionModel::Rows);
  return true;
}

// Cells are keyed by row and shown column, and an insertion or removal shifts those numbers, so
// all of them go, whatever the event says.
void GridAccessible::modelChange(QAccessibleTableModelChangeEvent*) { Forget(); }

void GridAccessible::Forget() {
  // This deletes the cell objects as well as their registration. The ids must then be cleared, or
  // Cell would look up objects that no longer exist.
  for (QAccessible::Id id : std::as_const(cells_)) QAccessible::deleteAccessibleInterface(id);
  cells_.clear();
}

}  // namespace ui
