/*
 * Gives window classes their toolkit-free interface and passes the work to WindowCore, which holds
 * the widget, controls, handlers and timers. Calls that a worker may make go through
 * CallOnUiThread, which waits for the result; that is why the lambdas can capture locals by
 * reference. Before the widget is built, or for an unknown control id, setters do nothing and
 * getters return a neutral value; Grid and Tabs throw instead. Work that may outlast the window,
 * such as loading an icon, goes through the handle from Ref.
 */
#include "platform/ui/Window.h"

#include <QApplication>
#include <QIcon>
#include <stdexcept>
#include <string>

#include "platform/ui/Application.h"
#include "platform/ui/WindowRef.h"
#include "platform/ui/Worker.h"
#include "platform/ui/qt/IconPictures.h"
#include "platform/ui/qt/Text.h"
#include "platform/ui/qt/UiThread.h"
#include "platform/ui/qt/WindowCore.h"
#include "platform/ui/qt/WindowLife.h"
#include "platform/ui/qt/WindowWidget.h"

namespace ui {

using detail::CallOnUiThread;
using detail::Control;
using detail::IconOf;
using detail::ReadIconPictures;
using detail::ToQString;
using detail::ToU16;

namespace {

QRect ToQRect(const Rect& rect) { return QRect(rect.x, rect.y, rect.width, rect.height); }
// Uses width() and height(), not right() and bottom(): a QRect at x 10 with width 5 has right()
// 14, not 15.
Rect FromQRect(const QRect& rect) { return Rect{rect.x(), rect.y(), rect.width(), rect.height()}; }

}  // namespace

Window::Window(const DialogTemplate& dialogTemplate)
    : core_(std::make_unique<detail::WindowCore>(*this, dialogTemplate)),
      life_(std::make_shared<detail::WindowLife>(*this)) {}

// The handles learn it first, then the widget goes. A main window that goes stops being one.
Window::~Window() {
  life_->MarkGone();
  if (Application::MainWindow() == this) Application::SetMainWindow(nullptr);
  // Done here because members are destroyed in reverse order of declaration: left to that, life_
  // would be released before core_.
  core_.reset();
}

WindowRef Window::Ref() const { return WindowRef(life_); }

// --- Creation ---

int Window::RunModal(Window* owner) { return core_->RunModal(owner); }

void Window::EndDialog(int code) {
  CallOnUiThread([&] { core_->EndDialog(code); });
}

void Window::CreateModeless(Window* owner) { core_->CreateModeless(owner); }

void Window::CreateChild(Window* parent) { core_->CreateChild(parent); }

// Tells whether the widget has been built, not whether it is shown: a hidden window still exists.
bool Window::Exists() const { return core_->Widget() != nullptr; }

int Window::TemplateId() const { return core_->Template().id; }

// --- Placement and title ---

void Window::Show() {
  CallOnUiThread([&] { core_->Show(); });
}

void Window::SetAlert(bool alert) {
  CallOnUiThread([&] { core_->SetAlert(alert); });
}

void Window::Hide() {
  CallOnUiThread([&] {
    if (QWidget* widget = Widget()) widget->hide();
  });
}

void Window::ShowRestored() {
  CallOnUiThread([&] {
    QWidget* widget = Widget();
    if (widget == nullptr) return;
    // showNormal also undoes a maximised state, so it is used only for a window that is minimised.
    if (widget->isMinimized()) {
      widget->showNormal();
    } else {
      core_->Show();
    }
    // Already on the UI thread here, so the nested call runs directly and does not wait.
    BringToFront();
  });
}

void Window::BringToFront() {
  CallOnUiThread([&] {
    QWidget* widget = Widget();
    if (widget == nullptr) return;
    widget->raise();
    // A page is only raised among its siblings. Activating it would activate the top-level window
    // around it.
    if (widget->isWindow()) widget->activateWindow();
  });
}

bool Window::RequestAttention() {
  return CallOnUiThread([&] {
    QWidget* widget = Widget();
    // A minimised window is not hidden, and IsActive is false for it, so it can still ask for
    // attention.
    if (widget == nullptr || !widget->isWindow() || widget->isHidden() || IsActive()) return false;
    QApplication::alert(widget);
    return true;
  });
}

bool Window::IsActive() const {
  return CallOnUiThread([&] {
    QWidget* widget = Widget();
    return widget != nullptr && widget->isActiveWindow() && !widget->isMinimized();
  });
}

void Window::CenterOver(const Window& other) {
  CallOnUiThread([&] {
    if (QWidget* around = other.Widget()) core_->CenterOver(*around);
  });
}

bool Window::IsVisible() const {
  return CallOnUiThread([&] {
    QWidget* widget = Widget();
    // isHidden is the widget's own flag. A page that is shown inside a hidden parent counts as
    // visible here, where isVisible would say no.
    return widget != nullptr && !widget->isHidden();
  });
}

void Window::SetTitle(std::u16string_view title) {
  QString text = ToQString(title);
  CallOnUiThread([&] {
    if (QWidget* widget = Widget()) widget->setWindowTitle(text);
  });
}

std::u16string Window::Title() const {
  return CallOnUiThread([&] {
    QWidget* widget = Widget();
    return widget != nullptr ? ToU16(widget->windowTitle()) : std::u16string();
  });
}

void Window::SetIcon(std::string_view resourcePath) {
  // The file is read on the worker, and the window is reached again only through its handle, as it
  // may be destroyed meanwhile. The icon itself is set inside Run, on the live window.
  StartWorker([window = Ref(), path = ToQString(resourcePath)] {
    window.Run([pictures = ReadIconPictures(path)](Window& self) {
      if (QWidget* widget = self.Widget()) widget->setWindowIcon(IconOf(pictures));
    });
  });
}

Rect Window::ClientRect() const {
  QWidget* widget = Widget();
  if (widget != nullptr) return Rect{0, 0, widget->width(), widget->height()};
  // No widget yet: the size comes from the template, converted from dialog units to pixels, so a
  // layout can be worked out before creation.
  const DialogTemplate& dialog = core_->Template();
  return Rect{0, 0, DialogUnitsToPixelsX(dialog.cx), DialogUnitsToPixelsY(dialog.cy)};
}

void Window::Move(const Rect& rect) { core_->Move(ToQRect(rect)); }

Point Window::ClientToScreen(Point point) const {
  QWidget* widget = Widget();
  // Without a widget there is nothing to map, and the point comes back unchanged, still in client
  // coordinates.
  if (widget == nullptr) return point;
  QPoint screen = widget->mapToGlobal(QPoint(point.x, point.y));
  return Point{screen.x(), screen.y()};
}

Point Window::ControlToScreen(int id, Point point) const {
  QWidget* control = ControlWidget(id);
  if (control == nullptr) return point;
  QPoint screen = control->mapToGlobal(QPoint(point.x, point.y));
  return Point{screen.x(), screen.y()};
}

void Window::Invalidate() {
  CallOnUiThread([&] {
    // update only schedules a repaint. Several calls before the event loop runs again are merged
    // into one paint.
    if (QWidget* widget = Widget()) widget->update();
  });
}

// --- Messages ---

LResult Window::Send(unsigned message, WParam wParam, LParam lParam) {
  // No CallOnUiThread here or in Post: the core takes the call on the caller's own thread and sees
  // to the crossing.
  return core_->Send(message, wParam, lParam);
}

void Window::Post(unsigned message, WParam wParam, LParam lParam) {
  core_->Post(message, wParam, lParam);
}

void Window::OnMessage(unsigned message, std::function<LResult(WParam, LParam)> handler) {
  core_->SetMessageHandler(message, std::move(handler));
}

void Window::OnCommand(int id, std::function<void()> handler) {
  core_->SetCommandHandler(id, std::move(handler));
}

void Window::SetPayloadHandler(unsigned message, std::function<LResult(detail::Payload&)> handler) {
  core_->SetPayloadHandler(message, std::move(handler));
}

// Private; WindowRef reaches it as a friend to deliver the payload of SendWith.
LResult Window::DispatchPayload(unsigned message, detail::Payload& payload) {
  return core_->DispatchPayload(message, payload);
}

// The default for windows that do not override it. An override that still wants the usual ending
// calls Window::OnOk.
void Window::OnOk() { core_->DefaultOk(); }

void Window::OnCancel() { core_->DefaultCancel(); }

// --- Controls ---

bool Window::HasControl(int id) const {
  return CallOnUiThread([&] { return core_->Find(id) != nullptr; });
}

std::u16string Window::Text(int id) const {
  return CallOnUiThread([&] {
    Control* control = core_->Find(id);
    // An empty text can mean an empty control or a missing one; HasControl tells them apart.
    return control != nullptr ? ToU16(control->Text()) : std::u16string();
  });
}

void Window::SetText(int id, std::u16string_view text) {
  QString value = ToQString(text);
  CallOnUiThread([&] {
    if (Control* control = core_->Find(id)) control->SetText(value);
  });
}

void Window::Enable(int id, bool enable) {
  CallOnUiThread([&] {
    if (Control* control = core_->Find(id)) control->Widget()->setEnabled(enable);
  });
}

bool Window::IsEnabled(int id) const {
  return CallOnUiThread([&] {
    Control* control = core_->Find(id);
    // isEnabled also takes the parents into account: after Enable(id, true) this is still false
    // while the window around the control is disabled.
    return control != nullptr && control->Widget()->isEnabled();
  });
}

bool Window::IsChecked(int id) const {
  return CallOnUiThread([&] {
    Control* control = core_->Find(id);
    return control != nullptr && control->IsChecked();
  });
}

void Window::SetChecked(int id, bool checked) {
  CallOnUiThread([&] {
    if (Control* control = core_->Find(id)) control->SetChecked(checked);
  });
}

void Window::Focus(int id) {
  CallOnUiThread([&] {
    if (Control* control = core_->Find(id)) control->Widget()->setFocus(Qt::OtherFocusReason);
  });
}

int Window::FocusedControl() const {
  return CallOnUiThread([&] {
    // The focus inside this window's top-level window, whether or not that one is active.
    QWidget* widget = Widget();
    // Asks the top-level window, as a page has no focus record of its own. The focus may then lie
    // in another page, which is not one of this window's controls and gives kNoId.
    Control* control =
        widget != nullptr ? core_->FindByWidget(widget->window()->focusWidget()) : nullptr;
    return control != nullptr ? control->Id() : kNoId;
  });
}

void Window::ShowControl(int id, bool show) {
  CallOnUiThread([&] {
    if (Control* control = core_->Find(id)) control->Widget()->setVisible(show);
  });
}

bool Window::IsControlVisible(int id) const {
  return CallOnUiThread([&] {
    Control* control = core_->Find(id);
    // Like IsVisible, this reads the control's own flag, so it can be true while the window is
    // hidden.
    return control != nullptr && !control->Widget()->isHidden();
  });
}

void Window::MoveControl(int id, const Rect& rect) {
  CallOnUiThread([&] {
    if (Control* control = core_->Find(id)) control->Widget()->setGeometry(ToQRect(rect));
  });
}

Rect Window::ControlRect(int id) const {
  return CallOnUiThread([&] {
    Control* control = core_->Find(id);
    // A missing control gives an all-zero rectangle, so a zero width and height can stand for "not
    // found".
    return control != nullptr ? FromQRect(control->Widget()->geometry()) : Rect{};
  });
}

void Window::Click(int id) {
  CallOnUiThread([&] {
    if (Control* control = core_->Find(id)) control->Click();
  });
}

void Window::PostClick(int id) { core_->PostClick(id); }

void Window::Command(int id) {
  // No control is looked up here, so the id of a menu command works as well as a button's.
  CallOnUiThread([&] { core_->RunCommand(id); });
}

void Window::SetPicture(int id, std::string_view resourcePath, int width, int height) {
  QString path = ToQString(resourcePath);
  CallOnUiThread([&] {
    if (Control* control = core_->Find(id)) control->SetPicture(path, QSize(width, height));
  });
}

void Window::SetLinkTarget(int id, std::u16string_view url) {
  QString target = ToQString(url);
  CallOnUiThread([&] {
    if (Control* control = core_->Find(id)) control->SetLinkTarget(target);
  });
}

void Window::SetProgressRange(int id, int lower, int upper) {
  CallOnUiThread([&] {
    if (Control* control = core_->Find(id)) control->SetProgressRange(lower, upper);
  });
}

void Window::SetProgressPos(int id, int position) {
  CallOnUiThread([&] {
    if (Control* control = core_->Find(id)) control->SetProgressPos(position);
  });
}

int Window::ProgressPos(int id) const {
  return CallOnUiThread([&] {
    Control* control = core_->Find(id);
    // 0 is also a valid position, so it does not prove that the control is missing.
    return control != nullptr ? control->ProgressPos() : 0;
  });
}

ReportGrid& Window::Grid(int id) {
  ReportGrid* grid = core_->Grid(id);
  // A reference cannot stand for "none", so a wrong id throws here where the other control calls
  // quietly do nothing.
  if (grid == nullptr) {
    throw std::out_of_range("no report grid with id " + std::to_string(id));
  }
  return *grid;
}

TabBar& Window::Tabs(int id) {
  Control* control = core_->Find(id);
  // Two cases end here: no control has this id, or the control is of another kind and has no tab
  // bar.
  if (control == nullptr || control->Tabs() == nullptr) {
    throw std::out_of_range("no tab bar with id " + std::to_string(id));
  }
  return *control->Tabs();
}

// --- Timers ---

void Window::SetTimer(int id, int periodMs) {
  CallOnUiThread([&] { core_->SetTimer(id, periodMs); });
}

void Window::KillTimer(int id) {
  CallOnUiThread([&] { core_->KillTimer(id); });
}

bool Window::HasTimer(int id) const {
  return CallOnUiThread([&] { return core_->HasTimer(id); });
}

// --- Toolkit widgets ---

QWidget* Window::Widget() const { return core_->Widget(); }

QWidget* Window::ControlWidget(int id) const {
  // Looks the control up on the calling thread, so this belongs on the UI thread, as does any use
  // of the widget it returns.
  Control* control = core_->Find(id);
  return control != nullptr ? control->Widget() : nullptr;
}

}  // namespace ui
