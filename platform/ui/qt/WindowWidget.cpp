/*
 * Forwards a window's or page's paint, resize, close, key and activation events to its WindowCore,
 * which holds the behaviour. Enter and Escape count as handled only if the core or the window
 * level takes them; other keys pass on to the parent widget.
 */
#include "platform/ui/qt/WindowWidget.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QStyleOption>

#include "platform/ui/qt/WindowCore.h"

namespace ui::detail {

WindowWidget::WindowWidget(WindowCore& core, QWidget* parent, Qt::WindowFlags flags)
    : QWidget(parent, flags), core_(core) {
  // Closing or hiding one of these windows doesn't end the application by itself.
  setAttribute(Qt::WA_QuitOnClose, false);
  setProperty("korvanaKind", isWindow() ? "window" : "page");
}

WindowWidget* WindowWidget::Enclosing(QWidget* widget) {
  for (; widget != nullptr; widget = widget->parentWidget()) {
    if (auto* window = dynamic_cast<WindowWidget*>(widget)) return window;
    // The search stops at the first top-level widget, so a separate popup isn't attributed to the
    // window that owns it.
    if (widget->isWindow()) return nullptr;
  }
  return nullptr;
}

void WindowWidget::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  // Lets a style sheet give windows their background.
  QStyleOption option;
  option.initFrom(this);
  style()->drawPrimitive(QStyle::PE_Widget, &option, &painter, this);
  core_.Paint(painter);
}

void WindowWidget::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  core_.SizeChanged(size());
}

void WindowWidget::closeEvent(QCloseEvent* event) {
  // The close box is Cancel; the window decides whether it goes away.
  event->ignore();
  core_.Cancel();
}

void WindowWidget::keyPressEvent(QKeyEvent* event) {
  bool handled = false;
  // Shift and the keypad flag, which the keypad's Enter carries, are let through; with Ctrl or Alt
  // the key isn't treated as Enter or Escape.
  if (event->modifiers() & ~(Qt::KeypadModifier | Qt::ShiftModifier)) {
    handled = false;
  } else if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
    handled = core_.Enter();
  } else if (event->key() == Qt::Key_Escape && isWindow()) {
    core_.Cancel();
    handled = true;
  }
  if (handled) {
    event->accept();
  } else {
    QWidget::keyPressEvent(event);  // ignores it: the key goes on to the window around
  }
}

void WindowWidget::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() == QEvent::ActivationChange && isWindow() && isActiveWindow()) {
    core_.Activated();
  }
}

}  // namespace ui::detail
