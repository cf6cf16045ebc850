#include "platform/ui/grid/GridView.h"

#include <QAccessible>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QTextLayout>
#include <algorithm>
#include <cmath>
#include <utility>

#include "platform/ui/grid/GridButtonLayout.h"
#include "platform/ui/grid/GridModel.h"

namespace ui {
namespace {

constexpr int kMinColumnWidth = 8;
constexpr int kRowPadding = 6;
constexpr int kNoItemsTopMargin = 8;

// Item views repaint their whole viewport whenever their window is activated or deactivated,
// for selections drawn in the inactive colours. Where the palette has no other colours for an
// inactive window (the skin's has none) that repaint draws the same pixels once more: on every
// start it came right after the window's first paint, and again after each dialog over it.
// Such an event goes to the viewport as it goes to any widget, which repaints only when the
// colours do differ.
bool SameLookWhenInactive(const QWidget& view, const QEvent& event) {
  return (event.type() == QEvent::WindowActivate || event.type() == QEvent::WindowDeactivate) &&
         view.palette().isEqual(QPalette::Active, QPalette::Inactive);
}

// The header is an item view as well.
class GridHeader : public QHeaderView {
 public:
  explicit GridHeader(QWidget* parent) : QHeaderView(Qt::Horizontal, parent) {}

 protected:
  bool viewportEvent(QEvent* event) override {
    if (SameLookWhenInactive(*this, *event)) return QAbstractScrollArea::viewportEvent(event);
    return QHeaderView::viewportEvent(event);
  }
};

}  // namespace

GridView::GridView(GridModel& model, QWidget* parent) : QTableView(parent), model_(model) {
  setHorizontalHeader(new GridHeader(this));
  setModel(&model_);
  setItemDelegate(new GridDelegate(model_, pressed_, this));
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setSelectionMode(QAbstractItemView::ExtendedSelection);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setWordWrap(true);
  setTextElideMode(Qt::ElideRight);
  setFrameShape(QFrame::StyledPanel);
  // Tab leaves the grid for the dialog's next control; the arrows move inside it.
  setTabKeyNavigation(false);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);

  verticalHeader()->hide();
  verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  UpdateDefaultRowHeight();

  QHeaderView* header = horizontalHeader();
  header->setStretchLastSection(false);
  header->setMinimumSectionSize(kMinColumnWidth);
  header->setSectionResizeMode(QHeaderView::Interactive);
  header->setSectionsMovable(true);
  header->setSectionsClickable(true);
  header->setHighlightSections(false);
  connect(header, &QHeaderView::sectionClicked, this, &GridView::HeaderClicked);
  connect(header, &QHeaderView::sectionResized, this, &GridView::SectionResizedByMember);
  // Whatever changes what the rows show makes the last paint of them out of date.
  auto outdated = [this] { rowsPainted_ = false; };
  connect(header, &QHeaderView::sectionResized, this, outdated);
  connect(header, &QHeaderView::sectionMoved, this, outdated);
  connect(&model_, &QAbstractItemModel::modelReset, this, outdated);
  connect(&model_, &QAbstractItemModel::layoutChanged, this, outdated);
  connect(&model_, &QAbstractItemModel::dataChanged, this, outdated);
  connect(&model_, &QAbstractItemModel::rowsInserted, this, outdated);
  connect(&model_, &QAbstractItemModel::rowsRemoved, this, outdated);
  connect(&model_, &QAbstractItemModel::columnsInserted, this, outdated);
  connect(verticalHeader(), &QHeaderView::sectionResized, this, outdated);
  connect(selectionModel(), &QItemSelectionModel::selectionChanged, this, outdated);
  connect(selectionModel(), &QItemSelectionModel::currentChanged, this, outdated);
  connect(selectionModel(), &QItemSelectionModel::currentRowChanged, this,
          [this](const QModelIndex& current) {
            if (focusedRowChanged) focusedRowChanged(current.isValid() ? current.row() : -1);
          });
}

int GridView::FirstVisibleColumn() const {
  for (int column = 0; column < model_.columnCount(); ++column) {
    if (!isColumnHidden(column)) return column;
  }
  return 0;
}

std::vector<int> GridView::ShownColumns() const {
  std::vector<int> shown;
  const QHeaderView* header = horizontalHeader();
  for (int visual = 0; visual < header->count(); ++visual) {
    const int logical = header->logicalIndex(visual);
    if (!isColumnHidden(logical)) shown.push_back(logical);
  }
  return shown;
}

void GridView::ColumnsAdded(int first) {
  // Hiding a column among shown ones resizes its section: no member's drag.
  layingOut_ = true;
  for (int index = first; index < model_.columnCount(); ++index) {
    const GridColumn& column = model_.Column(index);
    shares_.push_back(column.width);
    setColumnHidden(index, !column.visible);
    if (!autoSizing_) setColumnWidth(index, column.width);
  }
  layingOut_ = false;
  LayOutColumns();
}

void GridView::ColumnVisibilityChanged(int index) {
  rowsPainted_ = false;
  setColumnHidden(index, !model_.Column(index).visible);
  LayOutColumns();
}

void GridView::RowsRebuilt() {
  pressed_ = GridPressedButton();
  QHeaderView* header = horizontalHeader();
  if (model_.SortColumn() >= 0) {
    header->setSortIndicator(model_.SortColumn(),
                             model_.SortAscending() ? Qt::AscendingOrder : Qt::DescendingOrder);
  }
  if (!fixedRows_) UpdateRowHeights();
  LayOutNow();
}

// Only the new rows are measured: a conversation of thousands of rows grows by one at a time.
void GridView::RowsAppended(int first) {
  if (!fixedRows_) UpdateRowHeights(first);
  viewport()->update();
  if (announceNewRows_) AnnounceRows(first);
}

void GridView::RowsInserted(int first, int count) {
  if (!fixedRows_) {
    for (int row = first; row < first + count && row < model_.rowCount(); ++row) {
      verticalHeader()->resizeSection(row, MeasureRow(row));
    }
  }
  viewport()->update();
}

// Each new row's text goes out as text inserted into its cell, which screen readers speak.
void GridView::AnnounceRows(int first) {
  if (!QAccessible::isActive()) return;
  QAccessibleInterface* table = QAccessible::queryAccessibleInterface(this);
  QAccessibleTableInterface* cells = table != nullptr ? table->tableInterface() : nullptr;
  if (cells == nullptr) return;
  const std::vector<int> shown = ShownColumns();
  for (int row = first; row < model_.rowCount(); ++row) {
    for (int column = 0; column < static_cast<int>(shown.size()); ++column) {
      QAccessibleInterface* cell = cells->cellAt(row, column);
      if (cell == nullptr || cell->textInterface() == nullptr) continue;
      QAccessibleTextInsertEvent inserted(cell, 0, cell->text(QAccessible::Name));
      QAccessible::updateAccessibility(&inserted);
    }
  }
}

void GridView::RowChanged(int row) {
  if (!fixedRows_ && row >= 0 && row < model_.rowCount()) {
    verticalHeader()->resizeSection(row, MeasureRow(row));
  }
  viewport()->update();
}

void GridView::SetNoItemsText(const QString& text) {
  noItemsText_ = text;
  rowsPainted_ = false;
  viewport()->update();
}

void GridView::SetAllowSort(bool allow) {
  allowSort_ = allow;
  horizontalHeader()->setSectionsClickable(allow);
  horizontalHeader()->setSortIndicatorShown(allow && model_.SortColumn() >= 0);
}

void GridView::SortBy(int column, bool ascending) {
  model_.SortRows(column, ascending);
  horizontalHeader()->setSortIndicatorShown(true);
  horizontalHeader()->setSortIndicator(column,
                                       ascending ? Qt::AscendingOrder : Qt::DescendingOrder);
  if (!fixedRows_) UpdateRowHeights();
}

void GridView::HeaderClicked(int column) {
  if (!allowSort_ || column < 0 || !model_.Column(column).sortable) return;
  bool ascending = model_.SortColumn() == column ? !model_.SortAscending() : true;
  SortBy(column, ascending);
}

void GridView::SetAutoColumnSizing(bool on) {
  autoSizing_ = on;
  setHorizontalScrollBarPolicy(on ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded);
  if (!on) {
    for (int i = 0; i < static_cast<int>(shares_.size()); ++i) {
      setColumnWidth(i, model_.Column(i).width);
    }
  }
  laidOutWidth_ = -1;
  LayOutColumns();
}

void GridView::SetFixedRowHeight(bool fixed) {
  fixedRows_ = fixed;
  if (fixed) {
    UpdateDefaultRowHeight();
    for (int row = 0; row < model_.rowCount(); ++row) {
      verticalHeader()->resizeSection(row, verticalHeader()->defaultSectionSize());
    }
  } else {
    UpdateRowHeights();
  }
}

void GridView::SetGridLines(GridLines lines) {
  rowsPainted_ = false;
  setShowGrid(lines != GridLines::None);
  setGridStyle(lines == GridLines::Dashed ? Qt::DashLine : Qt::SolidLine);
}

// Posted, the handler runs behind the rest of this repaint, which ends with the frame's flush.
// Rows already painted as they are need no paint of their own: their paint has been flushed by
// the time a posted handler runs.
void GridView::AfterNextPaint(std::function<void()> painted) {
  if (!isVisible() || rowsPainted_) {
    afterPaint_ = nullptr;
    QMetaObject::invokeMethod(this, std::move(painted), Qt::QueuedConnection);
    return;
  }
  afterPaint_ = std::move(painted);
  viewport()->update();
}

// The table lays its items out on a zero timer after a reset, and then repaints all of them: the
// rows of a fill, painted before the timer ran, were painted twice. Laid out now, the one repaint
// pending is the only one.
void GridView::LayOutNow() {
  executeDelayedItemsLayout();
  viewport()->update();
}

bool GridView::viewportEvent(QEvent* event) {
  if (SameLookWhenInactive(*this, *event)) return QAbstractScrollArea::viewportEvent(event);
  return QTableView::viewportEvent(event);
}

void GridView::paintEvent(QPaintEvent* event) {
  QTableView::paintEvent(event);
  if (model_.rowCount() == 0 && !noItemsText_.isEmpty()) {
    QPainter painter(viewport());
    painter.setPen(palette().color(QPalette::Text));
    QRect area = viewport()->rect().adjusted(0, kNoItemsTopMargin, 0, 0);
    painter.drawText(area, Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap, noItemsText_);
  }
  if ((QRegion(viewport()->rect()) - event->region()).isEmpty()) rowsPainted_ = true;
  if (afterPaint_) {
    QMetaObject::invokeMethod(this, std::exchange(afterPaint_, nullptr), Qt::QueuedConnection);
  }
}

int GridView::ButtonAt(const QPoint& point, QModelIndex* index) const {
  *index = indexAt(point);
  if (!index->isValid()) return -1;
  std::optional<GridCell> cell = model_.Cell(index->row(), index->column());
  if (!cell || cell->buttons == nullptr) return -1;
  return GridButtonLayout::HitTest(*cell->buttons, cell->align, visualRect(*index), fontMetrics(),
                                   point);
}

// A press on a painted button belongs to the button alone: the row's selection and focus stay
// as they were, as the windows decide for themselves what a click selects.
bool GridView::PressButton(const QPoint& point) {
  QModelIndex index;
  int button = ButtonAt(point, &index);
  if (button < 0) return false;
  pressed_ = GridPressedButton{index.row(), index.column(), button, true};
  viewport()->update(visualRect(index));
  return true;
}

bool GridView::PressCellButton(int row, int column, int button) {
  std::optional<GridCell> cell = model_.Cell(row, column);
  if (!cell || cell->buttons == nullptr || button < 0 ||
      button >= static_cast<int>(cell->buttons->size())) {
    return false;
  }
  const QModelIndex index = model_.index(row, column);
  scrollTo(index);
  std::vector<QRect> rects =
      GridButtonLayout::Place(*cell->buttons, cell->align, visualRect(index), fontMetrics());
  const QPoint screen = viewport()->mapToGlobal(rects[button].bottomLeft());
  if (buttonClicked)
    buttonClicked(GridButtonClick{row, column, button, Point{screen.x(), screen.y()}});
  return true;
}

// Space and Return press the focused cell's first button; the Menu key and Shift+F10 press it
// only when it opens a menu.
bool GridView::PressFocusedButton(bool menuKey) {
  const QModelIndex current = currentIndex();
  if (!current.isValid() || state() == EditingState) return false;
  std::optional<GridCell> cell = model_.Cell(current.row(), current.column());
  if (!cell || cell->buttons == nullptr || cell->buttons->empty()) return false;
  if (menuKey && !cell->buttons->front().opensMenu) return false;
  return PressCellButton(current.row(), current.column(), 0);
}

void GridView::keyPressEvent(QKeyEvent* event) {
  const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
  const int key = event->key();
  bool handled = false;
  if (modifiers == Qt::NoModifier &&
      (key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter)) {
    handled = PressFocusedButton(false);
  } else if ((modifiers == Qt::NoModifier && key == Qt::Key_Menu) ||
             (modifiers == Qt::ShiftModifier && key == Qt::Key_F10)) {
    handled = PressFocusedButton(true);
  } else if (modifiers == Qt::NoModifier && key == Qt::Key_F2 && state() != EditingState) {
    // As a double click does, where editing is allowed at all.
    const QModelIndex current = currentIndex();
    handled = current.isValid() && (editTriggers() & DoubleClicked) &&
              (model_.flags(current) & Qt::ItemIsEditable) && edit(current, AllEditTriggers, event);
  }
  if (handled) {
    event->accept();
    return;
  }
  QTableView::keyPressEvent(event);
}

// The table's own focus event counts hidden columns and the header differently from what
// assistive technology is told of here, so it is raised from the grid's accessible view.
void GridView::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
  QAbstractItemView::currentChanged(current, previous);
  if (!QAccessible::isActive() || !current.isValid() || !hasFocus()) return;
  QAccessibleInterface* table = QAccessible::queryAccessibleInterface(this);
  QAccessibleTableInterface* cells = table != nullptr ? table->tableInterface() : nullptr;
  if (cells == nullptr) return;
  const std::vector<int> shown = ShownColumns();
  auto at = std::find(shown.begin(), shown.end(), current.column());
  if (at == shown.end()) return;
  QAccessibleInterface* cell = cells->cellAt(current.row(), static_cast<int>(at - shown.begin()));
  if (cell == nullptr) return;
  QAccessibleEvent focus(cell, QAccessible::Focus);
  QAccessible::updateAccessibility(&focus);
}

// For the same reason as above: the table's own selection events count other children.
void GridView::selectionChanged(const QItemSelection& selected, const QItemSelection& deselected) {
  QAbstractItemView::selectionChanged(selected, deselected);
}

void GridView::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::RightButton && rightButtonDown) {
    QPoint screen = event->globalPosition().toPoint();
    rightButtonDown(rowAt(event->position().toPoint().y()), Point{screen.x(), screen.y()});
  }
  if (event->button() == Qt::LeftButton && PressButton(event->position().toPoint())) {
    event->accept();
    return;
  }
  QTableView::mousePressEvent(event);
}

void GridView::mouseDoubleClickEvent(QMouseEvent* event) {
  // The second press of a double click on a button is one more press of that button.
  if (event->button() == Qt::LeftButton && PressButton(event->position().toPoint())) {
    event->accept();
    return;
  }
  QTableView::mouseDoubleClickEvent(event);
}

void GridView::mouseMoveEvent(QMouseEvent* event) {
  if (pressed_.row < 0) {
    QTableView::mouseMoveEvent(event);
    return;
  }
  QModelIndex index;
  int button = ButtonAt(event->position().toPoint(), &index);
  bool under =
      button == pressed_.button && index.row() == pressed_.row && index.column() == pressed_.column;
  if (under != pressed_.under) {
    pressed_.under = under;
    viewport()->update(visualRect(model_.index(pressed_.row, pressed_.column)));
  }
  event->accept();
}

void GridView::mouseReleaseEvent(QMouseEvent* event) {
  if (pressed_.row < 0 || event->button() != Qt::LeftButton) {
    QTableView::mouseReleaseEvent(event);
    return;
  }
  GridPressedButton pressed = pressed_;
  pressed_ = GridPressedButton();
  viewport()->update(visualRect(model_.index(pressed.row, pressed.column)));
  event->accept();
  QModelIndex index;
  int button = ButtonAt(event->position().toPoint(), &index);
  bool over =
      button == pressed.button && index.row() == pressed.row && index.column() == pressed.column;
  if (!over || !buttonClicked) return;
  QPoint screen = event->globalPosition().toPoint();
  buttonClicked(
      GridButtonClick{pressed.row, pressed.column, pressed.button, Point{screen.x(), screen.y()}});
}

void GridView::updateGeometries() {
  QTableView::updateGeometries();
  if (autoSizing_ && viewport()->width() != laidOutWidth_) LayOutColumns();
}

void GridView::changeEvent(QEvent* event) {
  QTableView::changeEvent(event);
  rowsPainted_ = false;
  if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) {
    if (fixedRows_) {
      SetFixedRowHeight(true);
    } else {
      UpdateRowHeights();
    }
  }
}

// A border the member drags under automatic sizing moves only the boundary between two columns:
// the next visible column gives or takes the difference, and the new widths become the shares
// that later resizes of the grid keep.
void GridView::SectionResizedByMember(int column, int oldWidth, int newWidth) {
  if (layingOut_) return;
  if (!autoSizing_) {
    if (!fixedRows_) UpdateRowHeights();
    return;
  }
  QHeaderView* header = horizontalHeader();
  int next = -1;
  for (int visual = header->visualIndex(column) + 1; visual < header->count(); ++visual) {
    int logical = header->logicalIndex(visual);
    if (!isColumnHidden(logical)) {
      next = logical;
      break;
    }
  }
  if (next >= 0) {
    int room = columnWidth(next) + oldWidth - kMinColumnWidth;
    int width = std::clamp(newWidth, kMinColumnWidth, std::max(kMinColumnWidth, room));
    layingOut_ = true;
    header->resizeSection(column, width);
    header->resizeSection(next, columnWidth(next) + oldWidth - width);
    layingOut_ = false;
    for (int i = 0; i < static_cast<int>(shares_.size()); ++i) {
      if (!isColumnHidden(i)) shares_[i] = columnWidth(i);
    }
  }
  laidOutWidth_ = -1;
  LayOutColumns();
}

void GridView::LayOutColumns() {
  if (!autoSizing_) return;
  const int available = viewport()->width();
  std::vector<int> visible;
  double total = 0;
  for (int i = 0; i < static_cast<int>(shares_.size()); ++i) {
    if (isColumnHidden(i)) continue;
    visible.push_back(i);
    total += shares_[i];
  }
  if (visible.empty()) return;
  // Widths from rounded boundaries, so that each is within a pixel of its share and together
  // they fill the width exactly.
  layingOut_ = true;
  double before = 0;
  int left = 0;
  for (std::size_t n = 0; n < visible.size(); ++n) {
    int column = visible[n];
    before += total > 0 ? shares_[column] : 1.0;
    double whole = total > 0 ? total : static_cast<double>(visible.size());
    int right = static_cast<int>(std::lround(available * before / whole));
    horizontalHeader()->resizeSection(column, std::max(right - left, kMinColumnWidth));
    left = right;
  }
  layingOut_ = false;
  laidOutWidth_ = available;
  if (!fixedRows_) UpdateRowHeights();
}

// Only grids with variable rows (a conversation, a few hundred rows) measure every row; large
// grids keep one uniform height and are never measured.
void GridView::UpdateRowHeights(int first) {
  for (int row = first; row < model_.rowCount(); ++row) {
    verticalHeader()->resizeSection(row, MeasureRow(row));
  }
}

// As high as the tallest text of the row needs, wrapped the way the item delegate wraps it, plus
// the padding of a one-line row.
int GridView::MeasureRow(int row) const {
  const int margin = style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 1;
  int height = 0;
  for (int column = 0; column < model_.columnCount(); ++column) {
    std::optional<GridCell> cell = model_.Cell(row, column);
    if (isColumnHidden(column) || !cell || cell->buttons != nullptr) continue;
    height = std::max(height, TextHeight(cell->text, columnWidth(column) - 2 * margin));
  }
  return std::max(height + kRowPadding, verticalHeader()->defaultSectionSize());
}

int GridView::TextHeight(std::u16string_view text, int width) const {
  QString shown = QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
  shown.replace(QLatin1Char('\n'), QChar::LineSeparator);
  QTextLayout layout(shown, font());
  QTextOption option;
  option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  layout.setTextOption(option);
  qreal height = 0;
  layout.beginLayout();
  for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
    line.setLineWidth(std::max(width, 1));
    height += line.height();
  }
  layout.endLayout();
  return static_cast<int>(std::ceil(height));
}

void GridView::UpdateDefaultRowHeight() {
  verticalHeader()->setMinimumSectionSize(1);
  verticalHeader()->setDefaultSectionSize(fontMetrics().height() + kRowPadding);
}

}  // namespace ui
