#include "platform/ui/qt/Skin.h"

#include <QApplication>
#include <QFile>
#include <QFont>

// Resources of a static library need an explicit start; this cannot sit inside a namespace.
static void InitSkinResources() { Q_INIT_RESOURCE(skin); }

namespace ui::detail {

void Skin::Apply() {
  InitSkinResources();
  QFile sheet(QStringLiteral(":/korvana/skin/silver.qss"));
  if (!sheet.open(QIODevice::ReadOnly | QIODevice::Text)) return;
  qApp->setStyleSheet(QString::fromUtf8(sheet.readAll()));
  qApp->setProperty("korvanaSkin", true);
}

bool Skin::Applied() { return qApp != nullptr && qApp->property("korvanaSkin").toBool(); }

void Skin::ApplyFont() {
  QFont font = QApplication::font();
  font.setFamilies({QStringLiteral("WenQuanYi Micro Hei"), QStringLiteral("Noto Sans CJK SC"),
                    QStringLiteral("DejaVu Sans")});
  font.setPixelSize(12);
  QApplication::setFont(font);
}

}  // namespace ui::detail
