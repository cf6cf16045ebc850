#include "platform/ui/qt/ButtonWidget.h"

#include <QApplication>
#include <QFile>
#include <QIcon>
#include <QIconEngine>
#include <QPainter>
#include <QPixmap>
#include <QStyle>
#include <QStyleOption>
#include <utility>

namespace ui::detail {

namespace {

// A picture drawn from its file, and from "<name>@2x.<ext>" beside it where the screen scales by
// more than 1. Each file is decoded when it is first drawn: a normal screen never pays for the
// sharp one, and nothing is decoded while the windows are being built.
class PictureEngine final : public QIconEngine {
 public:
  PictureEngine(QString normalPath, QString sharpPath)
      : normalPath_(std::move(normalPath)), sharpPath_(std::move(sharpPath)) {}

  QIconEngine* clone() const override { return new PictureEngine(*this); }

  bool isNull() override { return !QFile::exists(normalPath_); }

  QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override { return {Normal().size()}; }

  QSize actualSize(const QSize& size, QIcon::Mode, QIcon::State) override {
    QSize actual = Normal().size();
    if (actual.width() > size.width() || actual.height() > size.height())
      actual.scale(size, Qt::KeepAspectRatio);
    return actual;
  }

  QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State) override {
    return Draw(size, mode, 1.0);
  }

  void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State) override {
    const qreal scale = painter->device() != nullptr ? painter->device()->devicePixelRatioF() : 1.0;
    painter->drawPixmap(rect, Draw(rect.size() * scale, mode, scale));
  }

  // QIcon asks for a picture of `size` device pixels for a screen of `scale` here.
  void virtual_hook(int id, void* data) override {
    if (id == ScaledPixmapHook) {
      auto* argument = static_cast<ScaledPixmapArgument*>(data);
      argument->pixmap = Draw(argument->size, argument->mode, argument->scale);
      return;
    }
    QIconEngine::virtual_hook(id, data);
  }

 private:
  const QPixmap& Normal() {
    if (!normalLoaded_) {
      normal_.load(normalPath_);
      normalLoaded_ = true;
    }
    return normal_;
  }

  const QPixmap& Sharp() {
    if (!sharpLoaded_) {
      if (QFile::exists(sharpPath_)) sharp_.load(sharpPath_);
      sharpLoaded_ = true;
    }
    return sharp_.isNull() ? Normal() : sharp_;
  }

  // Like Qt's own icons: the closest file, made smaller to fit but never larger.
  QPixmap Draw(QSize deviceSize, QIcon::Mode mode, qreal scale) {
    QPixmap picture = scale > 1.0 ? Sharp() : Normal();
    if (picture.isNull()) return picture;
    if (picture.width() > deviceSize.width() || picture.height() > deviceSize.height())
      picture = picture.scaled(deviceSize, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    if (mode != QIcon::Normal) {
      QStyleOption option;
      option.palette = QApplication::palette();
      picture = QApplication::style()->generatedIconPixmap(mode, picture, &option);
    }
    return picture;
  }

  QString normalPath_;
  QString sharpPath_;
  QPixmap normal_;
  QPixmap sharp_;
  bool normalLoaded_ = false;
  bool sharpLoaded_ = false;
};

}  // namespace

ButtonWidget::ButtonWidget(QWidget* parent) : QToolButton(parent) {
  setToolButtonStyle(Qt::ToolButtonTextOnly);
  setFocusPolicy(Qt::StrongFocus);
  setAutoRaise(false);
}

void ButtonWidget::SetPicture(const QString& resourcePath, QSize size) {
  // The sharp picture is used on screens that scale by 2, whenever the window is on one: Qt
  // would look for it by itself only when the whole application scales by 2 at this moment.
  QString sharp = resourcePath;
  sharp.insert(sharp.lastIndexOf('.'), QStringLiteral("@2x"));
  setIcon(QIcon(new PictureEngine(resourcePath, sharp)));
  setIconSize(size);
  setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
  setProperty("korvanaKind", "picture");
}

}  // namespace ui::detail
