#include "platform/ui/Application.h"

#include <QGuiApplication>
#include <QSessionManager>
#include <atomic>

#include "platform/ui/qt/Accessibility.h"
#include "platform/ui/qt/EventRouter.h"
#include "platform/ui/qt/Skin.h"
#include "platform/ui/qt/UiThread.h"

namespace ui {

namespace {

std::atomic<Window*> mainWindow{nullptr};

}  // namespace

Application::Application(int& argc, char** argv)
    : router_(std::make_unique<detail::EventRouter>(argc, argv)) {
  // Windows end their own runs; closing the last one must not end anything behind their back.
  detail::EventRouter::setQuitOnLastWindowClosed(false);
  detail::Skin::ApplyFont();
  detail::InstallAccessibility();
}

Application::~Application() { mainWindow = nullptr; }

void Application::SetMainWindow(Window* window) { mainWindow = window; }

Window* Application::MainWindow() { return mainWindow; }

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
