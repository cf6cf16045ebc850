#include "platform/ui/qt/ButtonWidget.h"

#include <QPixmap>

namespace ui::detail {

ButtonWidget::ButtonWidget(QWidget* parent) : QToolButton(parent) {
  setToolButtonStyle(Qt::ToolButtonTextOnly);
  setFocusPolicy(Qt::StrongFocus);
  setAutoRaise(false);
}

void ButtonWidget::SetPicture(const QString& resourcePath, QSize size) {
  QPixmap picture(resourcePath);
  setIcon(QIcon(picture));
  setIconSize(size);
  setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
  setProperty("korvanaKind", "picture");
}

}  // namespace ui::detail
