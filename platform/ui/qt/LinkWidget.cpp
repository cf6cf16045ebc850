/*
 * Styles a plain-text label as a link and opens its address on a left click or on Space or Enter;
 * other input goes to QLabel.
 */
#include "platform/ui/qt/LinkWidget.h"

#include <QKeyEvent>
#include <QMouseEvent>

#include "platform/ui/Link.h"
#include "platform/ui/qt/Text.h"

namespace ui::detail {

LinkWidget::LinkWidget(QWidget* parent) : QLabel(parent) {
  setTextFormat(Qt::PlainText);
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::StrongFocus);
  setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  QFont underlined = font();
  underlined.setUnderline(true);
  setFont(underlined);
  QPalette colours = palette();
  // A label paints plain text in WindowText, so the Link colour has to be copied into that role to
  // show.
  colours.setColor(QPalette::WindowText, colours.color(QPalette::Link));
  setPalette(colours);
  setProperty("korvanaKind", "link");
}

bool LinkWidget::Open() const { return OpenLink(ToU16(target_.isEmpty() ? text() : target_)); }

void LinkWidget::mouseReleaseEvent(QMouseEvent* event) {
  // Letting the button go outside the label cancels the click.
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
    Open();
    event->accept();
    return;
  }
  QLabel::mouseReleaseEvent(event);
}

void LinkWidget::keyPressEvent(QKeyEvent* event) {
  const int key = event->key();
  if (key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter) {
    Open();
    event->accept();
    return;
  }
  QLabel::keyPressEvent(event);
}

}  // namespace ui::detail
