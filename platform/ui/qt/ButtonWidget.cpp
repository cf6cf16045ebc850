#include "platform/ui/qt/ButtonWidget.h"

#include <QFile>
#include <QIcon>

namespace ui::detail {

ButtonWidget::ButtonWidget(QWidget* parent) : QToolButton(parent) {
  setToolButtonStyle(Qt::ToolButtonTextOnly);
  setFocusPolicy(Qt::StrongFocus);
  setAutoRaise(false);
}

void ButtonWidget::SetPicture(const QString& resourcePath, QSize size) {
  QIcon icon(resourcePath);
  // "<name>@2x.png" beside it is drawn at twice the size for screens that scale by 2. Qt would
  // add it by itself only when the application scales by 2 at this moment; the window can be
  // moved to such a screen later.
  QString sharp = resourcePath;
  sharp.insert(sharp.lastIndexOf('.'), QStringLiteral("@2x"));
  if (QFile::exists(sharp)) icon.addFile(sharp);
  setIcon(icon);
  setIconSize(size);
  setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
  setProperty("korvanaKind", "picture");
}

}  // namespace ui::detail
