#pragma once

#include <memory>
#include <optional>

#include "platform/ui/Types.h"
#include "platform/ui/WindowRef.h"

namespace ui {

class Window;
namespace detail {
class EventRouter;
}

// The application object of a program: create exactly one, on the thread that will be the UI
// thread, before any Window, and keep it for the life of the program. It is also the toolkit's
// application object (window tests construct it too), and it routes input through
// Window::PreTranslate and the dialog keys, so nothing else may create one.
class Application {
 public:
  Application(int& argc, char** argv);
  ~Application();
  Application(const Application&) = delete;
  Application& operator=(const Application&) = delete;

  // The main window: owner of message boxes and of modal runs without an owner. Set on the UI
  // thread; a main window that is destroyed is unset. MainWindow() is for the UI thread; workers
  // reach the main window through MainWindowRef() (any thread), or the two calls below.
  static void SetMainWindow(Window* window);
  static Window* MainWindow();
  static WindowRef MainWindowRef();

  // The silver skin, applied to every window from now on. Before it, the plain system look.
  static void ApplySkin();
  static bool SkinApplied();

  static bool IsUiThread();

  // Asks the desktop session to start the program again after a log-out or a crash-free
  // session restore, as long as it was running when the session ended.
  static void RegisterForRestart();

 private:
  std::unique_ptr<detail::EventRouter> router_;
};

// Through MainWindowRef(): nothing when there is no main window (any more).
std::optional<LResult> SendToMainWindow(unsigned message, WParam wParam = 0, LParam lParam = 0);
bool PostToMainWindow(unsigned message, WParam wParam = 0, LParam lParam = 0);

}  // namespace ui
