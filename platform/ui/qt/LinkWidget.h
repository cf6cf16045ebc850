#pragma once

#include <QLabel>

namespace ui::detail {

// A link control: its caption in link colours; a click opens the target, or the caption when
// there is no target, and only when that is an http(s) address.
class LinkWidget : public QLabel {
 public:
  explicit LinkWidget(QWidget* parent);

  void SetTarget(const QString& target) { target_ = target; }
  const QString& Target() const { return target_; }
  bool Open() const;

 protected:
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  QString target_;
};

}  // namespace ui::detail
