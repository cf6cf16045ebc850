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

// A control named by its caption when nothing else names it, whose press action runs from the
// event loop, outside the assistive technology's request: what it starts may take a while or
// open a modal window, whose loop would otherwise hold the request up until that window closed.
template <typename Control>
class PressableAccessible : public QAccessibleWidget {
 public:
  using Press = void (*)(Control&);

  PressableAccessible(Control* control, QAccessible::Role role, Press press)
      : QAccessibleWidget(control, role), press_(press) {}

  QString text(QAccessible::Text kind) const override {
    QString text = QAccessibleWidget::text(kind);
    if (kind == QAccessible::Name && text.isEmpty()) return Widget()->text();
    return text;
  }

  QStringList actionNames() const override {
    return QStringList{pressAction()} + QAccessibleWidget::actionNames();
  }

  void doAction(const QString& name) override {
    if (name != pressAction()) {
      QAccessibleWidget::doAction(name);
      return;
    }
    if (!Widget()->isEnabled()) return;
    QMetaObject::invokeMethod(
        Widget(),
        [control = QPointer<Control>(Widget()), press = press_] {
          if (control) press(*control);
        },
        Qt::QueuedConnection);
  }

 protected:
  Control* Widget() const { return static_cast<Control*>(widget()); }

 private:
  Press press_;
};

// A link reads as a link named by its caption, and opens as a click opens it.
class LinkAccessible : public PressableAccessible<LinkWidget> {
 public:
  explicit LinkAccessible(LinkWidget* link)
      : PressableAccessible(link, QAccessible::Link, [](LinkWidget& widget) { widget.Open(); }) {}

  QAccessible::State state() const override {
    QAccessible::State state = QAccessibleWidget::state();
    state.linked = true;
    return state;
  }
};

// Push and picture buttons: a press is a click. A navigation button reads as pressed while its
// page shows.
class ButtonAccessible : public PressableAccessible<ButtonWidget> {
 public:
  explicit ButtonAccessible(ButtonWidget* button)
      : PressableAccessible(button, QAccessible::Button,
                            [](ButtonWidget& widget) { widget.click(); }) {}

  QAccessible::State state() const override {
    QAccessible::State state = QAccessibleWidget::state();
    if (Widget()->isCheckable()) {
      state.checkable = true;
      state.checked = Widget()->isChecked();
      state.pressed = Widget()->isChecked();
    }
    return state;
  }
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
