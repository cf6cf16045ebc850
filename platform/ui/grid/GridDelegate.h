#pragma once

// Paints the grid's cells: text items as Qt does, items with buttons as push buttons drawn in
// place (no widget per row). Editing goes through Qt's own line editor.
//
// A text item's look (background, selection, focus frame) comes from the style as it would for
// any item view; its text is laid out once for a given text, cell size and look, and the laid-out
// lines are kept for the next paints: the style alone lays a cell's text out several times per
// paint, and shaping the Chinese texts of a hall's rows is most of what a paint costs.

#include <QCache>
#include <QFont>
#include <QHash>
#include <QPair>
#include <QPalette>
#include <QString>
#include <QStyledItemDelegate>
#include <QTextLayout>

namespace ui {

class GridModel;
struct GridCell;
struct GridColor;

// The button the left mouse button went down on, while it is held.
struct GridPressedButton {
  int row = -1;
  int column = -1;
  int button = -1;
  bool under = false;  // the mouse is over that button now, so it is drawn pushed in
};

// What a cell's text is laid out from, besides the font.
struct GridTextKey {
  QString text;
  int width = 0;   // of the text's area, inside the cell's margins
  int height = 0;  // of the cell
  int look = 0;    // alignment, wrapping, elision and direction, packed

  friend bool operator==(const GridTextKey&, const GridTextKey&) = default;
};

size_t qHash(const GridTextKey& key, size_t seed = 0) noexcept;

// A cell's text as drawn: the lines shown (elided where they do not fit) and where the first one
// starts, relative to the top left corner of the text's area.
struct GridLaidOutText {
  GridLaidOutText(const QString& text, const QFont& font) : layout(text, font) {}

  QTextLayout layout;
  QPointF offset;
};

class GridDelegate : public QStyledItemDelegate {
  Q_OBJECT

 public:
  GridDelegate(const GridModel& model, const GridPressedButton& pressed, QObject* parent);

  void paint(QPainter* painter, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override;

 private:
  // Paints a text item; false when the style has to paint it whole (see the .cpp).
  bool PaintTextItem(QPainter* painter, const QStyleOptionViewItem& option,
                     const QModelIndex& index, const GridCell& cell) const;
  // The laid-out text for a cell's text area, from the cache or made now.
  const GridLaidOutText& LaidOut(const QString& text, const QRect& area,
                                 const QStyleOptionViewItem& option) const;
  // The palette a button with this caption colour is drawn with (see the .cpp).
  const QPalette& CaptionPalette(const QPalette& base, const GridColor& colour) const;

  const GridModel& model_;
  const GridPressedButton& pressed_;
  mutable QCache<GridTextKey, GridLaidOutText> laidOut_;
  mutable QFont laidOutFont_;
  mutable QHash<QPair<qint64, QRgb>, QPalette> captionPalettes_;
};

}  // namespace ui
