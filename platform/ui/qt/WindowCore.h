#pragma once

#include <QObject>
#include <QPointer>
#include <QSize>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "platform/ui/DialogTemplate.h"
#include "platform/ui/InputMessage.h"
#include "platform/ui/Payload.h"
#include "platform/ui/Types.h"
#include "platform/ui/qt/Control.h"

class QEventLoop;
class QPainter;

namespace ui {
class Window;
}

namespace ui::detail {

class WindowWidget;

// The toolkit side of a Window: its widget and controls, its message map and timers, its modal
// loop. Lives on the UI thread; messages reach it as posted events.
class WindowCore : public QObject {
 public:
  WindowCore(Window& window, const DialogTemplate& dialogTemplate);
  ~WindowCore() override;

  Window& Owner() const { return window_; }
  const DialogTemplate& Template() const { return template_; }
  WindowWidget* Widget() const { return widget_; }
  bool IsTopLevel() const;
  bool IsModal() const { return modal_; }
  // Shown to be read out at once by assistive technology, as an alert is.
  bool IsAlert() const { return alert_; }
  void SetAlert(bool alert) { alert_ = alert; }

  // Creation
  int RunModal(Window* owner);
  void EndDialog(int code);
  void CreateModeless(Window* owner);
  void CreateChild(Window* parent);
  void DestroyWidget();

  // Placement
  void Show();
  void CenterOver(const QWidget& other);
  void Move(const QRect& rect);

  // Messages
  LResult Send(unsigned message, WParam wParam, LParam lParam);
  void Post(unsigned message, WParam wParam, LParam lParam);
  LResult Dispatch(unsigned message, WParam wParam, LParam lParam);
  void SetMessageHandler(unsigned message, std::function<LResult(WParam, LParam)> handler);
  void SetPayloadHandler(unsigned message, std::function<LResult(Payload&)> handler);
  LResult DispatchPayload(unsigned message, Payload& payload);
  void SetCommandHandler(int id, std::function<void()> handler);
  void RunCommand(int id);
  void PostClick(int id);

  // Controls (UI thread)
  Control* Find(int id) const;
  Control* FindByWidget(const QWidget* widget) const;  // the control `widget` is part of
  ReportGrid* Grid(int id) const;

  // Timers (UI thread)
  void SetTimer(int id, int periodMs);
  void KillTimer(int id);
  bool HasTimer(int id) const;

  // From the widget and the event router
  void Paint(QPainter& painter);
  void SizeChanged(QSize size);
  void Activated();
  bool Enter();   // the dialog's Enter; false: let the window around have it
  void Cancel();  // Esc and the close box of a top-level window
  bool PreTranslate(const InputMessage& message);
  void DefaultOk();
  void DefaultCancel();

 protected:
  void customEvent(QEvent* event) override;
  void timerEvent(QTimerEvent* event) override;

 private:
  void Build(QWidget* parent, Qt::WindowFlags flags);
  void BuildControls();
  void NameControls();
  // What Post and PostClick queue: a message, or a click on a control (message 0, id in wParam).
  struct Posted {
    unsigned message;
    WParam wParam;
    LParam lParam;
  };
  void Enqueue(Posted posted);
  bool Dequeue(Posted& posted);

  Qt::WindowFlags TopLevelFlags(bool owned) const;
  void Initialise();
  void PlaceTopLevel(const QWidget* owner);
  void FocusFirstControl();
  Control* DefaultButton() const;

  Window& window_;
  DialogTemplate template_;
  QPointer<WindowWidget> widget_;
  std::vector<std::unique_ptr<Control>> controls_;
  std::unordered_map<int, Control*> controlsById_;
  std::unordered_map<unsigned, std::function<LResult(WParam, LParam)>> messageHandlers_;
  std::unordered_map<unsigned, std::function<LResult(Payload&)>> payloadHandlers_;
  std::unordered_map<int, std::function<void()>> commandHandlers_;
  // Posted items wait here, in order; the toolkit's queue carries only a wake-up for each. The
  // hand-over thereby goes through a lock of ours, which the thread checker sees (the toolkit's
  // own queue lock lies in a library built without it).
  std::mutex mailboxLock_;
  std::deque<Posted> mailbox_;
  std::map<int, int> timers_;  // window's timer id -> toolkit timer id
  QSize reportedSize_;
  QEventLoop* modalLoop_ = nullptr;
  bool modal_ = false;
  bool alert_ = false;
  bool endRequested_ = false;
  int endCode_ = 0;
};

}  // namespace ui::detail
