#include "platform/ui/qt/IconPictures.h"

#include <QImageReader>
#include <QPixmap>

namespace ui::detail {

QList<QImage> ReadIconPictures(const QString& path) {
  constexpr int kMostSizes = 32;
  QList<QImage> pictures;
  QImageReader reader(path);
  QImage picture;
  // read() gives the current picture again and again: a file of several moves on by jumping.
  do {
    if (reader.read(&picture)) pictures.append(picture);
  } while (pictures.size() < kMostSizes && reader.jumpToNextImage());
  return pictures;
}

QIcon IconOf(const QList<QImage>& pictures) {
  QIcon icon;
  for (const QImage& picture : pictures) icon.addPixmap(QPixmap::fromImage(picture));
  return icon;
}

}  // namespace ui::detail
