#pragma once

#include <QToolButton>

namespace ui::detail {

// Push and picture buttons. A click never toggles the check state: only the program's
// SetChecked draws the button pressed, as the navigation buttons need.
class ButtonWidget : public QToolButton {
 public:
  explicit ButtonWidget(QWidget* parent);

  void SetPicture(const QString& resourcePath, QSize size);

 protected:
  void nextCheckState() override {}
};

}  // namespace ui::detail
