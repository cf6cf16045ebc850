#include "platform/ui/Application.h"

#include <QGuiApplication>
#include <QSessionManager>
#include <atomic>
#include <mutex>

#include "platform/ui/Window.h"
#include "platform/ui/Worker.h"

#include "platform/ui/qt/Accessibility.h"
#include "platform/ui/qt/EventRouter.h"
#include "platform/ui/qt/FontConfiguration.h"
#include "platform/ui/qt/Skin.h"
#include "platform/ui/qt/ToolkitThreads.h"
#include "platform/ui/qt/UiThread.h"

namespace ui {

namespace {

std::atomic<Window*> mainWindow{nullptr};
// The main window's handle, for workers: copied under the lock, never made from the pointer
// off the UI thread.
std::mutex mainWindowRefLock;
WindowRef mainWindowRef;

// The font configuration is read meanwhile, while the toolkit connects to the display (and,
// for the accessibility bridge, to the session bus).
std::unique_ptr<detail::EventRouter> StartToolkit(int& argc, char** argv) {
  detail::AwaitToolkitThreadsAtExit();
  detail::StartReadingFontConfiguration();
  return std::make_unique<detail::EventRouter>(argc, argv);
}

}  // namespace

Application::Application(int& argc, char** argv) : router_(StartToolkit(argc, argv)) {
  // Windows end their own runs; closing the last one must not end anything behind their back.
  detail::EventRouter::setQuitOnLastWindowClosed(false);
  detail::Skin::ApplyFont();
  detail::OpenUiQueue();
  detail::InstallAccessibility();
}

// Work still queued for windows is dropped, and the workers waiting on it released. A program
// that ends before its first window still lets the font configuration's reading finish, and the
// threads of returned workers end, so that nothing they hold is cut off half made while the
// toolkit goes down.
Application::~Application() {
  detail::AwaitFontConfiguration();
  SetMainWindow(nullptr);
  detail::CloseUiQueue();
  JoinEndedWorkers();
}

void Application::SetMainWindow(Window* window) {
  WindowRef ref = window != nullptr ? window->Ref() : WindowRef();
  mainWindow = window;
  std::lock_guard guard(mainWindowRefLock);
  mainWindowRef = std::move(ref);
}

Window* Application::MainWindow() { return mainWindow; }

WindowRef Application::MainWindowRef() {
  std::lock_guard guard(mainWindowRefLock);
  return mainWindowRef;
}

std::optional<LResult> SendToMainWindow(unsigned message, WParam wParam, LParam lParam) {
  return Application::MainWindowRef().Send(message, wParam, lParam);
}

bool PostToMainWindow(unsigned message, WParam wParam, LParam lParam) {
  return Application::MainWindowRef().Post(message, wParam, lParam);
}

void Application::ApplySkin() { detail::Skin::Apply(); }

bool Application::SkinApplied() { return detail::Skin::Applied(); }

bool Application::IsUiThread() { return detail::OnUiThread(); }

void Application::RegisterForRestart() {
  auto* app = qGuiApp;
  if (app == nullptr) return;
  QObject::connect(app, &QGuiApplication::commitDataRequest, app, [](QSessionManager& manager) {
    manager.setRestartHint(QSessionManager::RestartIfRunning);
  });
}

}  // namespace ui
