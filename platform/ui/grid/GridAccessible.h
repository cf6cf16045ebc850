#pragma once

// What assistive technology sees of the report grid: a table of the visible columns only, in
// the order they are shown, whose button cells are named by their captions and can be pressed.
// Hidden columns (the ids windows keep beside what the member reads) are never told of.

#include <QAccessibleWidget>
#include <QHash>

namespace ui {

class GridModel;
class GridView;

class GridAccessible : public QAccessibleWidget, public QAccessibleTableInterface {
 public:
  explicit GridAccessible(GridView* view);
  ~GridAccessible() override;

  // The accessibility factory of the grid's view.
  static QAccessibleInterface* Create(const QString& className, QObject* object);

  // The accessible object.
  QAccessible::Role role() const override { return QAccessible::Table; }
  int childCount() const override;
  QAccessibleInterface* child(int index) const override;
  int indexOfChild(const QAccessibleInterface* child) const override;
  QAccessibleInterface* childAt(int x, int y) const override;
  QAccessibleInterface* focusChild() const override;
  void* interface_cast(QAccessible::InterfaceType type) override;

  // The table.
  QAccessibleInterface* caption() const override { return nullptr; }
  QAccessibleInterface* summary() const override { return nullptr; }
  QAccessibleInterface* cellAt(int row, int column) const override;
  QString columnDescription(int column) const override;
  QString rowDescription(int) const override { return {}; }
  int columnCount() const override;
  int rowCount() const override;
  int selectedCellCount() const override;
  int selectedColumnCount() const override { return 0; }
  int selectedRowCount() const override;
  QList<QAccessibleInterface*> selectedCells() const override;
  QList<int> selectedColumns() const override { return {}; }
  QList<int> selectedRows() const override;
  bool isColumnSelected(int) const override { return false; }
  bool isRowSelected(int row) const override;
  bool selectRow(int row) override;
  bool selectColumn(int) override { return false; }
  bool unselectRow(int row) override;
  bool unselectColumn(int) override { return false; }
  void modelChange(QAccessibleTableModelChangeEvent* event) override;

  GridView* View() const;
  GridModel* Model() const;
  // The model column shown at `column` (0: the leftmost visible one), or -1.
  int ModelColumn(int column) const;
  // Where a model column is shown among the visible ones, or -1 when hidden.
  int ShownColumn(int modelColumn) const;
  bool HeaderShown() const;
  // The header cell of a shown column.
  QAccessibleInterface* HeaderAt(int column) const;

 private:
  QAccessibleInterface* Cell(int row, int column) const;  // row -1: the header
  void Forget();

  mutable QHash<qint64, QAccessible::Id> cells_;  // (row + 1) << 32 | shown column
};

}  // namespace ui
