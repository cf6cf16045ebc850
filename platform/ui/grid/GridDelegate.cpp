#include "platform/ui/grid/GridDelegate.h"

#include <QApplication>
#include <QPainter>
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
    if (i == 0 && (option.state & QStyle::State_HasFocus)) look.state |= QStyle::State_HasFocus;
    if (button.captionColor) {
      const GridColor& c = *button.captionColor;
      look.palette.setColor(QPalette::ButtonText, QColor(c.r, c.g, c.b));
    }
    style->drawControl(QStyle::CE_PushButton, &look, painter, widget);
  }
  painter->restore();
}

}  // namespace ui
