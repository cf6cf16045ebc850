#pragma once

#include <QApplication>

#include "platform/ui/InputMessage.h"

namespace ui::detail {

class WindowWidget;

// The toolkit's application object. It sees every event once, with its first receiver, before
// any widget or event filter does: there keyboard and mouse-button messages pass through the
// PreTranslate hooks of the windows they are for, innermost window first.
class EventRouter : public QApplication {
 public:
  EventRouter(int& argc, char** argv);

  bool notify(QObject* receiver, QEvent* event) override;

 private:
  // True when a hook swallowed the event.
  bool RouteInput(QWidget* receiver, QEvent* event);
  static bool Translate(const QEvent& event, InputMessage& message);
  static bool EnterBelongsToDialog(QWidget* receiver, const QEvent& event);

  bool swallowContextMenu_ = false;
};

}  // namespace ui::detail
