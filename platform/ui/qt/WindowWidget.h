#pragma once

#include <QWidget>

namespace ui::detail {

class WindowCore;

// The toolkit widget of a Window: paints through the window, reports size changes and turns the
// dialog keys and the close box into the window's OK and Cancel.
class WindowWidget : public QWidget {
 public:
  WindowWidget(WindowCore& core, QWidget* parent, Qt::WindowFlags flags);

  WindowCore& Core() const { return core_; }

  // The innermost window widget that holds `widget` (itself included), or nullptr.
  static WindowWidget* Enclosing(QWidget* widget);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  WindowCore& core_;
};

}  // namespace ui::detail
