/*
 * Offers keyboard and mouse-button events to the windows' hooks before Qt delivers them. notify
 * picks out input bound for widgets and passes it to RouteInput, which has Translate turn it into
 * an InputMessage and then asks the enclosing windows in turn. The event ends at the first hook
 * that takes it; otherwise Qt delivers it as usual, except that some Enter presses go to the
 * dialog instead of the edit. swallowContextMenu_ carries state from a swallowed right press to
 * the context menu event that follows.
 */
#include "platform/ui/qt/EventRouter.h"

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMouseEvent>

#include "platform/ui/qt/WindowCore.h"
#include "platform/ui/qt/WindowWidget.h"

namespace ui::detail {

namespace {

// Qt reports Shift+Tab as Backtab; both become Tab here, and the message's shift flag tells them
// apart. Letters and digits end as Other.
Key KeyOf(int qtKey) {
  switch (qtKey) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
      return Key::Enter;
    case Qt::Key_Escape:
      return Key::Escape;
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
      return Key::Tab;
    case Qt::Key_Space:
      return Key::Space;
    case Qt::Key_Backspace:
      return Key::Backspace;
    case Qt::Key_Delete:
      return Key::Delete;
    case Qt::Key_Left:
      return Key::Left;
    case Qt::Key_Right:
      return Key::Right;
    case Qt::Key_Up:
      return Key::Up;
    case Qt::Key_Down:
      return Key::Down;
    default:
      return Key::Other;
  }
}

bool MouseKind(const QMouseEvent& mouse, InputKind& kind) {
  bool left = mouse.button() == Qt::LeftButton;
  bool right = mouse.button() == Qt::RightButton;
  if (!left && !right) return false;
  switch (mouse.type()) {
    case QEvent::MouseButtonPress:
      kind = left ? InputKind::LeftButtonDown : InputKind::RightButtonDown;
      return true;
    case QEvent::MouseButtonRelease:
      kind = left ? InputKind::LeftButtonUp : InputKind::RightButtonUp;
      return true;
    case QEvent::MouseButtonDblClick:
      kind = left ? InputKind::LeftButtonDoubleClick : InputKind::RightButtonDoubleClick;
      return true;
    default:
      return false;
  }
}

// RouteInput and Translate treat whatever passes here as a key or mouse event by static_cast, so a
// type of another class must not be added without changing them.
bool IsInput(QEvent::Type type) {
  return type == QEvent::KeyPress || type == QEvent::KeyRelease ||
         type == QEvent::MouseButtonPress || type == QEvent::MouseButtonRelease ||
         type == QEvent::MouseButtonDblClick;
}

}  // namespace

EventRouter::EventRouter(int& argc, char** argv) : QApplication(argc, argv) {}

bool EventRouter::notify(QObject* receiver, QEvent* event) {
  QEvent::Type type = event->type();
  if (IsInput(type) && receiver->isWidgetType()) {
    // A new press clears a flag left by a swallowed press whose menu never came, so it cannot
    // suppress a later, unrelated menu.
    if (type == QEvent::MouseButtonPress) swallowContextMenu_ = false;
    if (RouteInput(static_cast<QWidget*>(receiver), event)) return true;
  } else if (type == QEvent::ContextMenu && swallowContextMenu_ &&
             static_cast<QContextMenuEvent*>(event)->reason() == QContextMenuEvent::Mouse) {
    // The right-button press behind it was swallowed, so is the menu it would open.
    swallowContextMenu_ = false;
    return true;
  }
  return QApplication::notify(receiver, event);
}

bool EventRouter::RouteInput(QWidget* receiver, QEvent* event) {
  WindowWidget* innermost = WindowWidget::Enclosing(receiver);
  InputMessage message;
  if (innermost == nullptr || !Translate(*event, message)) return false;
  // Target, control and position describe the innermost window and are not recomputed for the
  // outer windows asked later.
  message.target = &innermost->Core().Owner();
  const Control* control = innermost->Core().FindByWidget(receiver);
  message.controlId = control != nullptr ? control->Id() : kNoId;
  if (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease) {
    QPoint global = static_cast<QMouseEvent*>(event)->globalPosition().toPoint();
    QPoint local = innermost->mapFromGlobal(global);
    message.position = Point{local.x(), local.y()};
  }
  // The walk ends at a top-level window even if that has a parent, so keys typed in a dialog do
  // not reach the hooks of the window that owns it.
  for (WindowWidget* window = innermost; window != nullptr;
       window = window->isWindow() ? nullptr : WindowWidget::Enclosing(window->parentWidget())) {
    if (window->Core().PreTranslate(message)) {
      swallowContextMenu_ = message.kind == InputKind::RightButtonDown;
      event->accept();
      return true;
    }
  }
  // Asked only after the hooks have declined, so they see this Enter too. The qualified call
  // bypasses our own notify, so the hooks are not run twice.
  if (EnterBelongsToDialog(receiver, *event)) {
    // A multi-line edit without want-return leaves Enter to its dialog.
    QApplication::notify(innermost, event);
    return true;
  }
  return false;
}

bool EventRouter::Translate(const QEvent& event, InputMessage& message) {
  if (event.type() == QEvent::KeyPress || event.type() == QEvent::KeyRelease) {
    const auto& key = static_cast<const QKeyEvent&>(event);
    message.kind = event.type() == QEvent::KeyPress ? InputKind::KeyDown : InputKind::KeyUp;
    message.key = KeyOf(key.key());
  } else if (!MouseKind(static_cast<const QMouseEvent&>(event), message.kind)) {
    return false;
  }
  Qt::KeyboardModifiers modifiers = static_cast<const QInputEvent&>(event).modifiers();
  message.shift = modifiers & Qt::ShiftModifier;
  message.control = modifiers & Qt::ControlModifier;
  message.alt = modifiers & Qt::AltModifier;
  return true;
}

// Modifiers are not looked at, so Shift+Enter goes to the dialog as well; the key release still
// goes to the edit.
bool EventRouter::EnterBelongsToDialog(QWidget* receiver, const QEvent& event) {
  if (event.type() != QEvent::KeyPress) return false;
  int key = static_cast<const QKeyEvent&>(event).key();
  if (key != Qt::Key_Return && key != Qt::Key_Enter) return false;
  WindowWidget* window = WindowWidget::Enclosing(receiver);
  const Control* control = window != nullptr ? window->Core().FindByWidget(receiver) : nullptr;
  return control != nullptr && control->Widget() == receiver &&
         control->Kind() == ControlKind::Edit && (control->Style() & cs::MultiLine) &&
         !control->WantsReturn();
}

}  // namespace ui::detail
