/*
 * Gives a Window its toolkit side: builds a widget and controls from the dialog template, runs it
 * modally, modeless or as a page inside another window, and passes size, paint, timer and key
 * events to the Window's own methods. The three ways in share Build, which drops an earlier
 * widget, and Initialise, which runs window code that may destroy the widget; hence the null
 * checks after it. Posted messages and clicks share one locked mailbox, emptied one item per
 * event, while Send waits for its result. Handlers and timers belong to the core, not the widget,
 * so they outlast a rebuild.
 */
#include "platform/ui/qt/WindowCore.h"

#include <QAccessible>
#include <QApplication>
#include <QEvent>
#include <QEventLoop>
#include <QGroupBox>
#include <QLabel>
#include <QPainter>
#include <QScreen>
#include <QThread>
#include <QTimerEvent>

#include "platform/ui/Application.h"
#include "platform/ui/Painter.h"
#include "platform/ui/Window.h"
#include "platform/ui/qt/ControlFactory.h"
#include "platform/ui/qt/FontConfiguration.h"
#include "platform/ui/qt/Text.h"
#include "platform/ui/qt/UiThread.h"
#include "platform/ui/qt/WindowWidget.h"

namespace ui::detail {

namespace {

// One wake-up per posted item; the item itself waits in the window's mailbox.
const QEvent::Type kMailEvent = static_cast<QEvent::Type>(QEvent::User + 101);
// Posted clicks travel as message 0, which no window handles as a message.
constexpr unsigned kClickItem = 0;

}  // namespace

WindowCore::WindowCore(Window& window, const DialogTemplate& dialogTemplate)
    : window_(window), template_(dialogTemplate) {
  // Messages and timers are handled on the UI thread whoever built the window.
  if (QCoreApplication* app = QCoreApplication::instance(); app && thread() != app->thread()) {
    // Posted events and timers are delivered on the thread the object belongs to. The move has to
    // be made from the object's current thread, which is the one constructing it.
    moveToThread(app->thread());
  }
}

WindowCore::~WindowCore() {
  if (modalLoop_ != nullptr) modalLoop_->exit(0);
  DestroyWidget();
}

bool WindowCore::IsTopLevel() const { return widget_ != nullptr && widget_->isWindow(); }

// --- Creation ---

int WindowCore::RunModal(Window* owner) {
  Window* mainWindow = Application::MainWindow();
  // Without an owner the main window stands in, except when this window is itself the main window
  // and would own itself.
  if (owner == nullptr && mainWindow != &window_) owner = mainWindow;
  QWidget* ownerWidget = owner != nullptr ? owner->Widget() : nullptr;
  Build(ownerWidget, TopLevelFlags(ownerWidget != nullptr));
  // These are set before Initialise because OnInitDialog may already call EndDialog. There is no
  // loop to leave at that point, so endRequested_ makes the run skip showing the window, and
  // endCode_ is still returned.
  modal_ = true;
  endRequested_ = false;
  endCode_ = 0;
  Initialise();
  if (!endRequested_ && widget_) {
    // Modal to its owner only: like the platform's dialogs it leaves other top-level windows
    // (chat windows, the wait dialog) usable.
    if (ownerWidget != nullptr) widget_->setWindowModality(Qt::WindowModal);
    PlaceTopLevel(ownerWidget);
    widget_->show();
    widget_->activateWindow();
    FocusFirstControl();
    QEventLoop loop;
    modalLoop_ = &loop;
    loop.exec(QEventLoop::DialogExec);
    modalLoop_ = nullptr;
  }
  modal_ = false;
  // The widget is hidden, not destroyed, so the caller can still read its controls after the run.
  // The next Build or the destructor removes it.
  if (widget_) {
    widget_->hide();
    widget_->setWindowModality(Qt::NonModal);
  }
  return endCode_;
}

// Ends a modal run by storing the code and asking the loop to exit; RunModal then returns the
// code. For a window that isn't modal the code is dropped and the window only hides.
void WindowCore::EndDialog(int code) {
  if (!modal_) {
    if (widget_) widget_->hide();
    return;
  }
  endCode_ = code;
  endRequested_ = true;
  // An inner loop (a message box, a menu) finishes first; then the run ends.
  if (modalLoop_ != nullptr) modalLoop_->exit(0);
}

void WindowCore::CreateModeless(Window* owner) {
  QWidget* ownerWidget = owner != nullptr ? owner->Widget() : nullptr;
  Build(ownerWidget, TopLevelFlags(ownerWidget != nullptr));
  // Placed before Initialise, so a position that OnInitDialog sets stays. RunModal places the
  // window afterwards and overrides such a position.
  PlaceTopLevel(ownerWidget);
  Initialise();
  if ((template_.style & ds::Visible) && widget_) Show();
}

void WindowCore::CreateChild(Window* parent) {
  Build(parent != nullptr ? parent->Widget() : nullptr, Qt::Widget);
  if (!widget_) return;
  widget_->move(0, 0);
  Initialise();
  if (!widget_) return;
  if (template_.style & ds::Visible) {
    widget_->show();
  } else {
    // The explicit hide matters: the toolkit shows a child that was never hidden explicitly as
    // soon as its parent is shown.
    widget_->hide();
  }
}

void WindowCore::Build(QWidget* parent, Qt::WindowFlags flags) {
  AwaitFontConfiguration();
  // A second Build starts from an empty control list. Otherwise the new controls would be appended
  // to the old ones and no longer match the template rows by index.
  DestroyWidget();
  widget_ = new WindowWidget(*this, parent, flags);
  QSize client(DialogUnitsToPixelsX(template_.cx), DialogUnitsToPixelsY(template_.cy));
  if (widget_->isWindow()) {
    widget_->setFixedSize(client);  // dialogs have no sizing border
  } else {
    widget_->resize(client);
  }
  widget_->setWindowTitle(ToQString(template_.caption));
  // A window without a caption (the wait dialog) only informs: showing it must not take the
  // keyboard from the window the member is typing in.
  if (widget_->isWindow() && !(template_.style & ds::Caption)) {
    widget_->setAttribute(Qt::WA_ShowWithoutActivating);
    widget_->setFocusPolicy(Qt::NoFocus);
  }
  BuildControls();
}

void WindowCore::BuildControls() {
  auto command = [this](int id) { RunCommand(id); };
  for (const ControlTemplate& row : template_.controls) {
    // One control per row, in table order: NameControls relies on controls_[i] belonging to
    // template_.controls[i].
    controls_.push_back(ControlFactory::Create(row, widget_, command));
    Control* control = controls_.back().get();
    // With duplicate ids the first row wins. Rows with kNoId can't be found by id but are still
    // owned by controls_.
    if (row.id != kNoId) controlsById_.try_emplace(row.id, control);
  }
  // Runs after the loop because a label may name a field that stands further down the table.
  NameControls();
  // Group boxes only frame the controls around them, whatever their place in the table.
  for (const auto& control : controls_) {
    if (control->Kind() == ControlKind::GroupBox) control->Widget()->lower();
  }
}

// Captions name their fields ("手机号:" reads as "手机号"); fields without a caption carry
// their name in the template.
void WindowCore::NameControls() {
  for (std::size_t i = 0; i < controls_.size(); ++i) {
    const ControlTemplate& row = template_.controls[i];
    QWidget* widget = controls_[i]->Widget();
    // A field can get a name from its own row and from a label's labelFor. Whichever row comes
    // later in the table sets the final name.
    if (!row.name.empty()) widget->setAccessibleName(ToQString(row.name));
    if (row.labelFor == kNoId) continue;
    Control* field = Find(row.labelFor);
    if (field == nullptr) continue;
    if (auto* label = qobject_cast<QLabel*>(widget)) label->setBuddy(field->Widget());
    // Trimmed before and after the colons are cut: "Name : " becomes "Name :", then "Name ", then
    // "Name". Without the first trim the trailing space would hide the colon from endsWith.
    QString caption = ToQString(row.text).trimmed();
    while (caption.endsWith(QLatin1Char(':')) || caption.endsWith(QChar(0xFF1A))) caption.chop(1);
    field->Widget()->setAccessibleName(caption.trimmed());
  }
}

Qt::WindowFlags WindowCore::TopLevelFlags(bool owned) const {
  Qt::WindowFlags flags = owned ? Qt::Dialog : Qt::Window;
  // A window without a caption (the wait dialog) only informs: it never takes the keyboard.
  if (!(template_.style & ds::Caption)) {
    return flags | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus;
  }
  // CustomizeWindowHint switches off the toolkit's default title bar buttons, so the close and
  // minimize buttons appear only when the template's style asks for them.
  flags |= Qt::CustomizeWindowHint | Qt::WindowTitleHint;
  if (template_.style & ds::SysMenu) flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
  if (template_.style & ds::MinimizeBox) flags |= Qt::WindowMinimizeButtonHint;
  return flags;
}

void WindowCore::Initialise() {
  // The window learns its size before OnInitDialog runs. The toolkit holds back a hidden widget's
  // resize event until it is shown; SizeChanged then ignores the repeated size.
  SizeChanged(widget_->size());
  window_.OnInitDialog();
}

void WindowCore::PlaceTopLevel(const QWidget* owner) {
  if (!widget_) return;
  if (owner != nullptr && owner->isVisible()) {
    CenterOver(*owner);
    return;
  }
  QScreen* screen = QGuiApplication::primaryScreen();
  if (screen == nullptr) return;
  QRect frame(QPoint(), widget_->size());
  // For example, a 400 x 300 window in a 1920 x 1040 available area gets its top left corner at
  // (760, 370).
  frame.moveCenter(screen->availableGeometry().center());
  widget_->move(frame.topLeft());
}

void WindowCore::FocusFirstControl() {
  // A child that already has the focus, for instance because OnInitDialog gave it, keeps it.
  if (!widget_ || (widget_->focusWidget() != nullptr && widget_->focusWidget() != widget_)) return;
  for (const auto& control : controls_) {
    QWidget* widget = control->Widget();
    if (widget && !widget->isHidden() && widget->isEnabled() &&
        (widget->focusPolicy() & Qt::TabFocus)) {
      widget->setFocus(Qt::OtherFocusReason);
      return;
    }
  }
}

void WindowCore::DestroyWidget() {
  if (!widget_) return;
  // Pages and owned windows go first, so that no grid outlives the widget it draws on.
  const QObjectList children = widget_->children();
  // The loop walks a copy of the child list, since destroying an inner window removes it from the
  // live one. Going through the inner core lets it free its own controls before its widget is
  // deleted.
  for (QObject* child : children) {
    if (auto* inner = dynamic_cast<WindowWidget*>(child)) inner->Core().DestroyWidget();
  }
  // The order counts: the id map holds bare pointers into controls_, and the controls refer to
  // widgets that the delete below takes with it. The QPointer then becomes null by itself.
  controlsById_.clear();
  controls_.clear();
  delete widget_.data();
  // Makes the next widget report its size even if it is as large as this one.
  reportedSize_ = QSize();
}

// --- Placement ---

void WindowCore::Show() {
  if (!widget_) return;
  widget_->show();
  if (widget_->isWindow()) FocusFirstControl();
  if (alert_ && widget_->isWindow()) {
    QAccessibleEvent shown(widget_.data(), QAccessible::Alert);
    QAccessible::updateAccessibility(&shown);
  }
}

void WindowCore::CenterOver(const QWidget& other) {
  if (!widget_ || !widget_->isWindow()) return;
  QRect frame = widget_->frameGeometry();
  QRect around =
      other.isWindow() ? other.frameGeometry() : QRect(other.mapToGlobal(QPoint()), other.size());
  frame.moveCenter(around.center());
  if (QScreen* screen = other.screen()) {
    QRect area = screen->availableGeometry();
    // Keeps the window on the screen. With an area from 0 to 1919 and a width of 400, a left edge
    // of 1800 is pulled back to 1519. The max comes last, so a window wider than the screen keeps
    // its left edge visible.
    frame.moveLeft(std::max(area.left(), std::min(frame.left(), area.right() - frame.width())));
    frame.moveTop(std::max(area.top(), std::min(frame.top(), area.bottom() - frame.height())));
  }
  widget_->move(frame.topLeft());
}

void WindowCore::Move(const QRect& rect) {
  if (!widget_) return;
  if (widget_->isWindow()) {
    // A top-level window has a fixed size from Build, so a plain resize would be held to the old
    // one.
    widget_->setFixedSize(rect.size());
    widget_->move(rect.topLeft());
  } else {
    widget_->setGeometry(rect);
  }
  // The platform reports a new size at once, also to hidden windows.
  SizeChanged(widget_->size());
}

// --- Messages ---

LResult WindowCore::Send(unsigned message, WParam wParam, LParam lParam) {
  if (QThread::currentThread() == thread()) return Dispatch(message, wParam, lParam);
  LResult result = 0;
  // If the window goes away before the UI thread gets to it, the call is dropped and the
  // sender released with 0.
  RunQueuedAndWait(this, [&] { result = Dispatch(message, wParam, lParam); });
  return result;
}

void WindowCore::Post(unsigned message, WParam wParam, LParam lParam) {
  Enqueue({message, wParam, lParam});
}

void WindowCore::Enqueue(Posted posted) {
  QEvent* wakeUp = nullptr;
  {
    std::lock_guard guard(mailboxLock_);
    // The item goes in before its wake-up is posted, so each event finds something to take. When
    // two threads post at once, the order in the mailbox decides, not the order of the events.
    mailbox_.push_back(posted);
    wakeUp = new QEvent(kMailEvent);
  }
  QCoreApplication::postEvent(this, wakeUp);
}

bool WindowCore::Dequeue(Posted& posted) {
  std::lock_guard guard(mailboxLock_);
  if (mailbox_.empty()) return false;
  // Copied out so that the lock is free while the item is handled; a handler may then post again
  // without blocking on mailboxLock_.
  posted = mailbox_.front();
  mailbox_.pop_front();
  return true;
}

LResult WindowCore::Dispatch(unsigned message, WParam wParam, LParam lParam) {
  auto found = messageHandlers_.find(message);
  if (found == messageHandlers_.end()) return 0;
  auto handler = found->second;  // the handler may register another one for its message
  return handler(wParam, lParam);
}

void WindowCore::SetMessageHandler(unsigned message,
                                   std::function<LResult(WParam, LParam)> handler) {
  messageHandlers_[message] = std::move(handler);
}

void WindowCore::SetPayloadHandler(unsigned message, std::function<LResult(Payload&)> handler) {
  payloadHandlers_[message] = std::move(handler);
}

LResult WindowCore::DispatchPayload(unsigned message, Payload& payload) {
  auto found = payloadHandlers_.find(message);
  if (found == payloadHandlers_.end()) return 0;
  // Copied for the same reason as in Dispatch: replacing the map's entry during the call would
  // destroy the function being run.
  auto handler = found->second;
  return handler(payload);
}

void WindowCore::SetCommandHandler(int id, std::function<void()> handler) {
  commandHandlers_[id] = std::move(handler);
}

// A registered handler takes precedence, also for kOk and kCancel, which otherwise reach OnOk and
// OnCancel. Other ids without a handler do nothing.
void WindowCore::RunCommand(int id) {
  if (auto found = commandHandlers_.find(id); found != commandHandlers_.end()) {
    auto handler = found->second;
    handler();
  } else if (id == kOk) {
    window_.OnOk();
  } else if (id == kCancel) {
    window_.OnCancel();
  }
}

void WindowCore::PostClick(int id) { Enqueue({kClickItem, static_cast<WParam>(id), 0}); }

void WindowCore::customEvent(QEvent* event) {
  Posted posted{};
  if (event->type() != kMailEvent || !Dequeue(posted)) return;
  // The control is looked up on delivery, not when the click was posted, so a click on a control
  // that has since gone is dropped.
  if (posted.message != kClickItem) {
    Dispatch(posted.message, posted.wParam, posted.lParam);
  } else if (Control* control = Find(static_cast<int>(posted.wParam))) {
    control->Click();
  }
}

// --- Controls ---

Control* WindowCore::Find(int id) const {
  auto found = controlsById_.find(id);
  return found != controlsById_.end() ? found->second : nullptr;
}

Control* WindowCore::FindByWidget(const QWidget* widget) const {
  // Climbs from the widget towards the window, so a part nested inside a control resolves to that
  // control. A widget outside any control ends in null.
  for (; widget != nullptr && widget != widget_; widget = widget->parentWidget()) {
    for (const auto& control : controls_) {
      if (control->Widget() == widget) return control.get();
    }
  }
  return nullptr;
}

ReportGrid* WindowCore::Grid(int id) const {
  Control* control = Find(id);
  return control != nullptr ? control->Grid() : nullptr;
}

// --- Timers ---

void WindowCore::SetTimer(int id, int periodMs) {
  // Setting a running timer again replaces it. A negative period counts as 0, which fires whenever
  // the event loop is idle; if the toolkit can't start the timer, HasTimer stays false.
  KillTimer(id);
  int timer = startTimer(std::max(periodMs, 0));
  if (timer != 0) timers_[id] = timer;
}

void WindowCore::KillTimer(int id) {
  if (auto found = timers_.find(id); found != timers_.end()) {
    killTimer(found->second);
    timers_.erase(found);
  }
}

bool WindowCore::HasTimer(int id) const { return timers_.count(id) != 0; }

void WindowCore::timerEvent(QTimerEvent* event) {
  for (const auto& [id, timer] : timers_) {
    if (timer == event->timerId()) {
      window_.OnTimer(id);
      // Leaves the loop at once, because OnTimer may set or kill timers and so change the map
      // being walked.
      return;
    }
  }
}

// --- From the widget and the router ---

void WindowCore::Paint(QPainter& painter) {
  Painter windowPainter(painter);
  window_.OnPaint(windowPainter);
  if ((template_.style & ds::ThinBorder) && !(template_.style & ds::Caption) && IsTopLevel()) {
    painter.setPen(QColor(160, 160, 160));
    painter.setBrush(Qt::NoBrush);
    // A one-pixel outline reaches one pixel beyond the rectangle's width and height, so a 200 x
    // 100 window needs 199 x 99 to keep its right and bottom edges inside.
    painter.drawRect(widget_->rect().adjusted(0, 0, -1, -1));
  }
}

void WindowCore::SizeChanged(QSize size) {
  // Move reports a size at once and the resize event brings the same one later; the window hears
  // of it only once.
  if (size == reportedSize_) return;
  reportedSize_ = size;
  window_.OnSize(size.width(), size.height());
}

void WindowCore::Activated() { window_.OnActivate(); }

Control* WindowCore::DefaultButton() const {
  for (const auto& control : controls_) {
    if (control->Kind() == ControlKind::DefPushButton && !control->Widget()->isHidden()) {
      return control.get();
    }
  }
  return nullptr;
}

bool WindowCore::Enter() {
  // A focused push button takes Enter for itself; then the default button; then OK.
  Control* focused = FindByWidget(widget_->window()->focusWidget());
  if (focused != nullptr && focused->IsPushButton()) {
    focused->Click();
    return true;
  }
  if (Control* button = DefaultButton()) {
    button->Click();  // a disabled default button swallows Enter
    return true;
  }
  // A page without a default button declines the key, so that the window around it can act on it.
  if (!IsTopLevel()) return false;
  window_.OnOk();
  return true;
}

void WindowCore::Cancel() {
  if (IsTopLevel()) window_.OnCancel();
}

bool WindowCore::PreTranslate(const InputMessage& message) { return window_.PreTranslate(message); }

void WindowCore::DefaultOk() {
  // A modal run ends with kOk as its result, a modeless top-level window only hides, and a page
  // stays as it is.
  if (modal_) {
    EndDialog(kOk);
  } else if (IsTopLevel()) {
    widget_->hide();
  }
}

void WindowCore::DefaultCancel() {
  if (modal_) {
    EndDialog(kCancel);
  } else if (IsTopLevel()) {
    widget_->hide();
  }
}

}  // namespace ui::detail
