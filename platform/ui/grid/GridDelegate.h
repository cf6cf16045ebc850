#pragma once

// Paints the grid's cells: text items as Qt does, items with buttons as push buttons drawn in
// place (no widget per row). Editing goes through Qt's own line editor.

#include <QStyledItemDelegate>

namespace ui {

class GridModel;

// The button the left mouse button went down on, while it is held.
struct GridPressedButton {
  int row = -1;
  int column = -1;
  int button = -1;
  bool under = false;  // the mouse is over that button now, so it is drawn pushed in
};

class GridDelegate : public QStyledItemDelegate {
  Q_OBJECT

 public:
  GridDelegate(const GridModel& model, const GridPressedButton& pressed, QObject* parent);

  void paint(QPainter* painter, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override;

 private:
  const GridModel& model_;
  const GridPressedButton& pressed_;
};

}  // namespace ui
