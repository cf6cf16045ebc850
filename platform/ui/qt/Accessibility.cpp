#include "platform/ui/qt/Accessibility.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QPointer>
#include <QStringList>

#include "platform/ui/Application.h"
#include "platform/ui/grid/GridAccessible.h"
#include "platform/ui/qt/ButtonWidget.h"
#include "platform/ui/qt/LinkWidget.h"
#include "platform/ui/qt/WindowCore.h"
#include "platform/ui/qt/WindowWidget.h"

namespace ui::detail {
namespace {

// A top-level window is a dialog, modal while it runs modally, or an alert while it is shown to
// be read out; the main window is a frame. A page is a panel of the window around it.
class WindowAccessible : public QAccessibleWidget {
 public:
  explicit WindowAccessible(WindowWidget* widget) : QAccessibleWidget(widget) {}

  QAccessible::Role role() const override {
    const WindowWidget* window = static_cast<const WindowWidget*>(widget());
    if (!window->isWindow()) return QAccessible::Pane;
    const WindowCore& core = window->Core();
    if (&core.Owner() == Application::MainWindow()) return QAccessible::Window;
    return core.IsAlert() ? QAccessible::AlertMessage : QAccessible::Dialog;
  }

  QAccessible::State state() const override {
    QAccessible::State state = QAccessibleWidget::state();
    const WindowWidget* window = static_cast<const WindowWidget*>(widget());
    // The main window runs modally too, but it is the program's frame: nothing around it is
    // held up.
    const WindowCore& core = window->Core();
    if (window->isWindow() && core.IsModal() && &core.Owner() != Application::MainWindow()) {
      state.modal = true;
    }
    return state;
  }

  // A window without a title (the wait dialog) is named by what it says.
  QString text(QAccessible::Text kind) const override {
    QString text = QAccessibleWidget::text(kind);
    if (kind != QAccessible::Name || !text.isEmpty() || !widget()->isWindow()) return text;
    QStringList parts;
    for (int i = 0; i < childCount(); ++i) {
      QAccessibleInterface* part = child(i);
      if (part != nullptr && part->role() == QAccessible::StaticText) {
        parts << part->text(QAccessible::Name);
      }
    }
    return parts.join(QLatin1Char(' '));
  }
};

// A link reads as a link named by its caption, and opens as a click opens it.
class LinkAccessible : public QAccessibleWidget {
 public:
  explicit LinkAccessible(LinkWidget* link) : QAccessibleWidget(link, QAccessible::Link) {}

  QString text(QAccessible::Text kind) const override {
    QString text = QAccessibleWidget::text(kind);
    if (kind == QAccessible::Name && text.isEmpty()) return Link()->text();
    return text;
  }

  QAccessible::State state() const override {
    QAccessible::State state = QAccessibleWidget::state();
    state.linked = true;
    return state;
  }

  QStringList actionNames() const override {
    return QStringList{pressAction()} + QAccessibleWidget::actionNames();
  }

  void doAction(const QString& name) override {
    if (name != pressAction()) {
      QAccessibleWidget::doAction(name);
      return;
    }
    // Outside the assistive technology's request: opening may take a while.
    QMetaObject::invokeMethod(
        Link(),
        [link = QPointer<LinkWidget>(Link())] {
          if (link) link->Open();
        },
        Qt::QueuedConnection);
  }

 private:
  LinkWidget* Link() const { return static_cast<LinkWidget*>(widget()); }
};

// Push and picture buttons. A press from assistive technology is a click run from the event
// loop: the command may open a modal window, whose loop would otherwise hold the request up
// until that window closed. A navigation button reads as pressed while its page shows.
class ButtonAccessible : public QAccessibleWidget {
 public:
  explicit ButtonAccessible(ButtonWidget* button)
      : QAccessibleWidget(button, QAccessible::Button) {}

  QString text(QAccessible::Text kind) const override {
    QString text = QAccessibleWidget::text(kind);
    if (kind == QAccessible::Name && text.isEmpty()) return Button()->text();
    return text;
  }

  QAccessible::State state() const override {
    QAccessible::State state = QAccessibleWidget::state();
    if (Button()->isCheckable()) {
      state.checkable = true;
      state.checked = Button()->isChecked();
      state.pressed = Button()->isChecked();
    }
    return state;
  }

  QStringList actionNames() const override {
    return QStringList{pressAction()} + QAccessibleWidget::actionNames();
  }

  void doAction(const QString& name) override {
    if (name != pressAction()) {
      QAccessibleWidget::doAction(name);
      return;
    }
    if (!Button()->isEnabled()) return;
    QMetaObject::invokeMethod(
        Button(),
        [button = QPointer<ButtonWidget>(Button())] {
          if (button) button->click();
        },
        Qt::QueuedConnection);
  }

 private:
  ButtonWidget* Button() const { return static_cast<ButtonWidget*>(widget()); }
};

QAccessibleInterface* CreateAccessible(const QString& className, QObject* object) {
  if (QAccessibleInterface* grid = GridAccessible::Create(className, object)) return grid;
  if (auto* window = dynamic_cast<WindowWidget*>(object)) return new WindowAccessible(window);
  if (auto* link = dynamic_cast<LinkWidget*>(object)) return new LinkAccessible(link);
  if (auto* button = dynamic_cast<ButtonWidget*>(object)) return new ButtonAccessible(button);
  return nullptr;
}

}  // namespace

void InstallAccessibility() { QAccessible::installFactory(&CreateAccessible); }

}  // namespace ui::detail
