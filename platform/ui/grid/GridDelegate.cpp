#include "platform/ui/grid/GridDelegate.h"

#include <QApplication>
#include <QFontMetrics>
#include <QHashFunctions>
#include <QPainter>
#include <QPen>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionFocusRect>
#include <QTextLine>
#include <QTextOption>
#include <memory>

#include "platform/ui/grid/GridButtonLayout.h"
#include "platform/ui/grid/GridModel.h"

namespace ui {
namespace {

// Cells laid out and kept per grid: a few screens of cells.
constexpr int kLaidOutCells = 2048;

// Lines of at most `width`, each below the one before. With `stopHeight` > 0, the lines stop at
// the first one after which another would pass that height; `lastShown` is that line when more
// text followed it, else -1.
void LayOutLines(QTextLayout& layout, int width, int stopHeight, int* lastShown) {
  *lastShown = -1;
  qreal height = 0;
  layout.beginLayout();
  for (int i = 0;; ++i) {
    QTextLine line = layout.createLine();
    if (!line.isValid()) break;
    line.setLineWidth(width);
    line.setPosition(QPointF(0, height));
    height += line.height();
    // The next line is taken to be as high as this one.
    if (stopHeight > 0 && height + line.height() > stopHeight) {
      if (layout.createLine().isValid()) *lastShown = i;
      break;
    }
  }
  layout.endLayout();
}

QTextOption TextOption(const QStyleOptionViewItem& option) {
  QTextOption textOption;
  textOption.setWrapMode((option.features & QStyleOptionViewItem::WrapText)
                             ? QTextOption::WordWrap
                             : QTextOption::ManualWrap);
  textOption.setTextDirection(option.direction);
  textOption.setAlignment(QStyle::visualAlignment(option.direction, option.displayAlignment));
  return textOption;
}

}  // namespace

size_t qHash(const GridTextKey& key, size_t seed) noexcept {
  return qHashMulti(seed, key.text, key.width, key.height, key.look);
}

GridDelegate::GridDelegate(const GridModel& model, const GridPressedButton& pressed,
                           QObject* parent)
    : QStyledItemDelegate(parent), model_(model), pressed_(pressed), laidOut_(kLaidOutCells) {}

void GridDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                         const QModelIndex& index) const {
  std::optional<GridCell> cell = model_.Cell(index.row(), index.column());
  if (cell && cell->buttons == nullptr && PaintTextItem(painter, option, index, *cell)) return;
  QStyledItemDelegate::paint(painter, option, index);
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
    if (button.captionColor) look.palette = CaptionPalette(look.palette, *button.captionColor);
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

// The style keeps the button panels it draws, keyed by the palette among others; a palette
// changed for each button would be a new one every time, so that every button of every paint was
// drawn afresh and pushed the kept ones out. One palette per base palette and caption colour.
const QPalette& GridDelegate::CaptionPalette(const QPalette& base, const GridColor& colour) const {
  const QPair<qint64, QRgb> key(base.cacheKey(), qRgb(colour.r, colour.g, colour.b));
  auto found = captionPalettes_.constFind(key);
  if (found != captionPalettes_.constEnd()) return *found;
  // Palettes of the past (the skin applied, a theme changed) are not kept for ever.
  constexpr qsizetype kKeptPalettes = 16;
  if (captionPalettes_.size() >= kKeptPalettes) captionPalettes_.clear();
  QPalette palette = base;
  palette.setColor(QPalette::ButtonText, QColor(colour.r, colour.g, colour.b));
  return *captionPalettes_.insert(key, palette);
}

// The style paints the item without its text: background, selection and, after the text, the
// focus frame, in the order and the places it would with the text. The text is drawn where and
// as the style draws it, from laid-out lines kept between paints. This holds while the text may
// take the whole cell (item views that show the selection over the whole item, as tables do) and
// the item is not being edited; otherwise the style paints the item itself.
bool GridDelegate::PaintTextItem(QPainter* painter, const QStyleOptionViewItem& option,
                                 const QModelIndex& index, const GridCell& cell) const {
  if (!option.showDecorationSelected || (option.state & QStyle::State_Editing)) return false;
  QString text = QString::fromUtf16(cell.text.data(), static_cast<qsizetype>(cell.text.size()));
  if (text.isEmpty()) return false;
  text.replace(QLatin1Char('\n'), QChar::LineSeparator);

  // What the styled delegate takes from the model: the alignment and the text colour.
  QStyleOptionViewItem look = option;
  look.index = index;
  look.displayAlignment = GridModel::Alignment(cell.align);
  if (cell.textColor) {
    look.palette.setBrush(QPalette::Text,
                          QBrush(QColor(cell.textColor->r, cell.textColor->g, cell.textColor->b)));
  }
  look.backgroundBrush = QBrush();
  look.styleObject = nullptr;
  const QWidget* widget = option.widget;
  QStyle* style = widget != nullptr ? widget->style() : QApplication::style();

  const QStyle::State focus = look.state & QStyle::State_HasFocus;
  look.state &= ~QStyle::State_HasFocus;
  style->drawControl(QStyle::CE_ItemViewItem, &look, painter, widget);
  look.state |= focus;

  painter->save();
  painter->setClipRect(look.rect);
  QPalette::ColorGroup group =
      (look.state & QStyle::State_Enabled) ? QPalette::Normal : QPalette::Disabled;
  if (group == QPalette::Normal && !(look.state & QStyle::State_Active)) group = QPalette::Inactive;
  painter->setPen(look.palette.color(
      group, (look.state & QStyle::State_Selected) ? QPalette::HighlightedText : QPalette::Text));
  const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, widget) + 1;
  const QRect area = look.rect.adjusted(margin, 0, -margin, 0);
  const GridLaidOutText& laidOut = LaidOut(text, area, look);
  laidOut.layout.draw(painter, QPointF(area.topLeft()) + laidOut.offset);

  if (focus) {
    QStyleOptionFocusRect frame;
    frame.QStyleOption::operator=(look);
    frame.rect = style->subElementRect(QStyle::SE_ItemViewItemFocusRect, &look, widget);
    frame.state |= QStyle::State_KeyboardFocusChange | QStyle::State_Item;
    const QPalette::ColorGroup frameGroup =
        (look.state & QStyle::State_Enabled) ? QPalette::Normal : QPalette::Disabled;
    frame.backgroundColor = look.palette.color(
        frameGroup, (look.state & QStyle::State_Selected) ? QPalette::Highlight : QPalette::Window);
    style->drawPrimitive(QStyle::PE_FrameFocusRect, &frame, painter, widget);
  }
  painter->restore();
  return true;
}

// The lines are those of the style's own item text: wrapped at words where the view wraps, a
// line wider than the area elided, and the last line that fits elided when more text follows
// and less than half of the next line would show. Vertically centred text that does not fit
// shows its start.
const GridLaidOutText& GridDelegate::LaidOut(const QString& text, const QRect& area,
                                             const QStyleOptionViewItem& option) const {
  if (!(laidOutFont_ == option.font)) {
    laidOut_.clear();
    laidOutFont_ = option.font;
  }
  const int look = static_cast<int>(option.displayAlignment.toInt()) |
                   ((option.features & QStyleOptionViewItem::WrapText) ? 1 << 16 : 0) |
                   static_cast<int>(option.textElideMode) << 17 |
                   static_cast<int>(option.direction) << 20;
  GridTextKey key{text, area.width(), area.height(), look};
  if (GridLaidOutText* kept = laidOut_.object(key)) return *kept;

  const QTextOption textOption = TextOption(option);
  auto made = std::make_unique<GridLaidOutText>(text, option.font);
  made->layout.setTextOption(textOption);
  // Kept shaped, so that drawing it again does not shape it again.
  made->layout.setCacheEnabled(true);
  const bool centred = option.displayAlignment.testFlag(Qt::AlignVCenter);
  int lastShown = -1;
  LayOutLines(made->layout, area.width(), centred ? area.height() : -1, &lastShown);

  // Relative to the area, whose top is 0 here.
  const QRect local(0, 0, area.width(), area.height());
  const QSize size = made->layout.boundingRect().size().toSize();
  const QRect placed =
      QStyle::alignedRect(Qt::LayoutDirectionAuto, option.displayAlignment, size, local);
  QPointF offset(0, placed.top());
  QString shown;
  const QFontMetrics metrics(option.font);
  qreal height = 0;
  const int lines = made->layout.lineCount();
  for (int i = 0; i < lines; ++i) {
    const QTextLine line = made->layout.lineAt(i);
    height += line.height();
    if (height + placed.top() <= local.top()) {  // above the cell
      offset.ry() += line.height();
      continue;
    }
    const bool tooWide = line.naturalTextWidth() > local.width();
    bool lastOfShown = lastShown == i;
    if (!tooWide && i + 1 < lines) {
      const int nextHalf = static_cast<int>(height + made->layout.lineAt(i + 1).height() / 2);
      if (nextHalf + placed.top() > local.height() + local.top()) lastOfShown = true;
    }
    QString piece = text.mid(line.textStart(), line.textLength());
    if (tooWide || lastOfShown) {
      if (lastOfShown) {
        if (piece.endsWith(QChar::LineSeparator)) piece.chop(1);
        piece += QChar(0x2026);
      }
      shown +=
          metrics.elidedText(piece, option.textElideMode, local.width(), Qt::TextLongestVariant);
      if (i < lines - 1 && !shown.endsWith(QChar::LineSeparator)) shown += QChar::LineSeparator;
    } else {
      shown += piece;
    }
    if (height + placed.top() >= local.bottom() || (lastShown >= 0 && lastShown == i)) break;
  }

  // Lines that all show as they are were laid out just as drawing would lay them out.
  if (lastShown >= 0 || shown != text) {
    auto drawn = std::make_unique<GridLaidOutText>(shown, option.font);
    drawn->layout.setTextOption(textOption);
    drawn->layout.setCacheEnabled(true);
    LayOutLines(drawn->layout, area.width(), -1, &lastShown);
    made = std::move(drawn);
  }
  made->offset = offset;
  GridLaidOutText* kept = made.release();
  laidOut_.insert(key, kept);
  return *kept;
}

}  // namespace ui
