#include "platform/ui/grid/GridDelegate.h"

#include <QApplication>
#include <QPainter>
#include <QPen>
#include <QStyle>
#include <QStyleOptionButton>

#include "platform/ui/grid/GridButtonLayout.h"
#include "platform/ui/grid/GridModel.h"

namespace ui {

GridDelegate::GridDelegate(const GridModel& model, const GridPressedButton& pressed,
                           QObject* parent)
    : QStyledItemDelegate(parent), model_(model), pressed_(pressed) {}

void GridDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                         const QModelIndex& index) const {
  QStyledItemDelegate::paint(painter, option, index);
  std::optional<GridCell> cell = model_.Cell(index.row(), index.column());
  if (!cell || cell->buttons == nullptr) return;
  const std::vector<GridButton>& buttons = *cell->buttons;

  const QWidget* widget = option.widget;
  QStyle* style = widget != nullptr ? widget->style() : QApplication::style();
  std::vector<QRect> rects =
      GridButtonLayout::Place(buttons, cell->align, option.rect, option.fontMetrics);
  painter->save();
  painter->setClipRect(option.rect);
  for (int i = 0; i < static_cast<int>(rects.size()); ++i) {
    const GridButton& button = buttons[i];
    QStyleOptionButton look;
    if (widget != nullptr) look.initFrom(widget);
    look.rect = rects[i];
    look.text = QString::fromStdU16String(button.caption);
    look.state = QStyle::State_Enabled;
    bool pushed = pressed_.under && pressed_.row == index.row() &&
                  pressed_.column == index.column() && pressed_.button == i;
    look.state |= pushed ? QStyle::State_Sunken : QStyle::State_Raised;
    // The focused cell's first button is the one Space presses: it shows the focus.
    const bool focused = i == 0 && (option.state & QStyle::State_HasFocus);
    if (focused) look.state |= QStyle::State_HasFocus;
    if (button.captionColor) {
      const GridColor& c = *button.captionColor;
      look.palette.setColor(QPalette::ButtonText, QColor(c.r, c.g, c.b));
    }
    style->drawControl(QStyle::CE_PushButton, &look, painter, widget);
    // Drawn here, not left to the style: a style sheet's button rules never reach the buttons a
    // grid paints, so without this the focus would not show on them.
    if (focused) {
      painter->setPen(QPen(option.palette.color(QPalette::Text), 1, Qt::DotLine));
      painter->setBrush(Qt::NoBrush);
      painter->drawRect(rects[i].adjusted(2, 2, -3, -3));
    }
  }
  painter->restore();
}

}  // namespace ui
