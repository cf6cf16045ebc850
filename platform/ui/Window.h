#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/ui/DialogTemplate.h"
#include "platform/ui/InputMessage.h"
#include "platform/ui/Payload.h"
#include "platform/ui/Types.h"
#include "platform/ui/WindowRef.h"

class QWidget;

namespace ui {

class Painter;
class ReportGrid;
class TabBar;
namespace detail {
class WindowCore;
class WindowLife;
}  // namespace detail

// One dialog, page or top-level window, built from its template. A window class derives from
// Window, registers its handlers (OnMessage, OnCommand) in its constructor or OnInitDialog and
// overrides the hooks it needs. The Window owns its toolkit widget; the widget exists from
// RunModal/CreateModeless/CreateChild until the Window is destroyed.
//
// Threads: creation, destruction, placement, handlers and Grid/Tabs belong to the UI thread.
// Send, Post, the control calls (text, enable, check state, focus, visibility, progress, Click)
// and the timer calls may be made from any thread while the window certainly exists: from a
// worker they run synchronously on the UI thread, from the UI thread they are direct calls.
//
// A worker never holds the window itself: it holds Ref(), a weak handle (WindowRef.h). Through
// it Send, Post and the control calls do nothing once the window is gone and say so by their
// result; whether the window lives is decided on the UI thread, where it is destroyed; a Send
// that waits returns, without a result, when the window goes away during the wait. A window can
// therefore be destroyed while its workers run.
class Window {
 public:
  explicit Window(const DialogTemplate& dialogTemplate);
  virtual ~Window();
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  // --- Creation ---

  // Builds the window afresh, runs OnInitDialog, shows it and runs a nested event loop until
  // EndDialog; returns EndDialog's code (the last one given). Modal to `owner`, or to the
  // application's main window when owner is null and a main window exists. Messages, timers and
  // other windows' events keep being handled meanwhile. The window stays built, hidden, after.
  int RunModal(Window* owner = nullptr);
  // Ends a modal run with `code` once control is back in its loop (also from inside a message
  // box or menu that the run opened). For a modeless window it only hides it.
  void EndDialog(int code);

  // Builds a top-level window and runs OnInitDialog; shown when the template has ds::Visible.
  // With an owner it stays above it and has no taskbar entry; with owner null it is a window of
  // its own with its own taskbar entry.
  void CreateModeless(Window* owner);
  // Builds the window as a page inside `parent`'s client area at (0, 0); runs OnInitDialog.
  // Hidden unless the template has ds::Visible.
  void CreateChild(Window* parent);
  bool Exists() const;
  int TemplateId() const;

  // --- Placement and title (UI thread; show, hide, centre, visibility and title: any thread) ---

  void Show();
  void Hide();
  void ShowRestored();  // un-minimise, show, raise and activate
  void BringToFront();
  // Asks the desktop to mark the window's taskbar entry until the member turns to it, for a
  // window that the desktop would not bring to the front. True when asked: the window is shown
  // and is not the active window (or is minimised); the mark goes once the member activates it.
  bool RequestAttention();
  bool IsActive() const;  // the active window of the desktop, and not minimised
  void CenterOver(const Window& other);
  bool IsVisible() const;  // this window is shown (whatever its parent's state)
  void SetTitle(std::u16string_view title);
  std::u16string Title() const;
  // An alert is read out by assistive technology as soon as it shows; otherwise a window shows
  // quietly. Any thread.
  void SetAlert(bool alert);
  void SetIcon(std::string_view resourcePath);  // a picture in the program's resources, ":/..."
  Rect ClientRect() const;                      // (0, 0, client width, client height)
  void Move(const Rect& rect);                  // OnSize follows when the size changed
  Point ClientToScreen(Point point) const;
  Point ControlToScreen(int id, Point point) const;  // from the control's client coordinates
  void Invalidate();                                 // repaint; OnPaint runs

  // The weak handle that workers hold (see WindowRef.h). Any thread that knows the window
  // exists, in practice the UI thread that starts the worker.
  WindowRef Ref() const;

  // --- Messages ---

  // On the UI thread a direct call of the handler; from another thread it waits until the UI
  // thread has run the handler and returns its result. 0 when no handler is registered, or when
  // the window went away before the handler ran.
  LResult Send(unsigned message, WParam wParam = 0, LParam lParam = 0);
  // Queued for the UI thread; messages posted from one thread are handled in posting order.
  void Post(unsigned message, WParam wParam = 0, LParam lParam = 0);

  // --- Controls, found by template id (any thread) ---

  bool HasControl(int id) const;
  std::u16string Text(int id) const;               // multi-line edits give "\r\n" line ends
  void SetText(int id, std::u16string_view text);  // "\r\n" and "\n" both end lines
  void Enable(int id, bool enable);
  bool IsEnabled(int id) const;
  bool IsChecked(int id) const;
  void SetChecked(int id, bool checked);
  void Focus(int id);
  int FocusedControl() const;  // id of the control that has the focus, kNoId if none of ours
  void ShowControl(int id, bool show);
  bool IsControlVisible(int id) const;  // the control's own visibility flag
  void MoveControl(int id, const Rect& rect);
  Rect ControlRect(int id) const;
  // Clicks a button as the member does (an enabled one only): toggles a check box, then runs the
  // command. PostClick queues the click instead.
  void Click(int id);
  void PostClick(int id);
  // Runs the command handler of `id` (see OnCommand), as a button click or menu choice does.
  void Command(int id);

  // A picture button's picture: a PNG from the program's resources (":/..."), drawn at
  // width x height pixels above the caption. Works on push buttons too.
  void SetPicture(int id, std::string_view resourcePath, int width, int height);
  // A link's target address; without one the link opens its caption.
  void SetLinkTarget(int id, std::u16string_view url);
  void SetProgressRange(int id, int lower, int upper);
  void SetProgressPos(int id, int position);
  int ProgressPos(int id) const;

  // The report grid and tab bar controls (UI thread). Throws std::out_of_range for an id that
  // is not a control of that kind.
  ReportGrid& Grid(int id);
  TabBar& Tabs(int id);

  // --- Timers (any thread) ---

  // Starts timer `id`, or restarts a running one with the new period; OnTimer(id) follows every
  // periodMs milliseconds, on the UI thread, until KillTimer.
  void SetTimer(int id, int periodMs);
  void KillTimer(int id);
  bool HasTimer(int id) const;

  // --- For the layer and for tests only: the toolkit widgets ---

  QWidget* Widget() const;
  QWidget* ControlWidget(int id) const;

 protected:
  // After the controls exist; set up grids, tabs, pictures, timers here.
  virtual void OnInitDialog() {}
  virtual void OnTimer(int /*id*/) {}
  // The client area's new size, in pixels; also once before OnInitDialog.
  virtual void OnSize(int /*width*/, int /*height*/) {}
  // A top-level window has just become the desktop's active window (the member turned to it, or
  // the desktop granted an activation the program asked for).
  virtual void OnActivate() {}
  // Draws on the client area after the background and before the controls.
  virtual void OnPaint(Painter& /*painter*/) {}
  // Sees every keyboard and mouse-button message for this window and everything inside it
  // (child pages included, innermost window first) before it is dispatched. Return true to
  // swallow it: no control, and no outer window, sees it then.
  virtual bool PreTranslate(const InputMessage& /*message*/) { return false; }
  // Enter with no default button (and no push button focused), and Esc or the close box, of a
  // top-level window. By default: a modal run ends with kOk / kCancel; a modeless window hides.
  // Pages never get them: Enter and Esc go on to the window around them.
  virtual void OnOk();
  virtual void OnCancel();

  // Message map. Registering a message again replaces its handler.
  void OnMessage(unsigned message, std::function<LResult(WParam, LParam)> handler);
  // Button clicks and menu commands by id. Registering an id again replaces its handler.
  void OnCommand(int id, std::function<void()> handler);
  // A message whose data comes as a typed payload (WindowRef::SendWith) rather than in wParam
  // and lParam. The handler may keep or move what it gets; a payload of another type, or a
  // plain Send of the message, finds no handler (result 0).
  template <typename T>
  void OnPayloadMessage(unsigned message, std::function<LResult(T&)> handler) {
    SetPayloadHandler(message, [handler = std::move(handler)](detail::Payload& payload) {
      auto* typed = dynamic_cast<detail::TypedPayload<T>*>(&payload);
      return typed != nullptr ? handler(typed->value) : LResult{0};
    });
  }

 private:
  friend class detail::WindowCore;
  friend class WindowRef;
  void SetPayloadHandler(unsigned message, std::function<LResult(detail::Payload&)> handler);
  LResult DispatchPayload(unsigned message, detail::Payload& payload);

  std::unique_ptr<detail::WindowCore> core_;
  std::shared_ptr<detail::WindowLife> life_;
};

}  // namespace ui
