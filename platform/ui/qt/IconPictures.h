#pragma once

#include <QIcon>
#include <QImage>
#include <QList>
#include <QString>

namespace ui::detail {

// An icon file holds its picture at many sizes, and the desktop takes them all; decoding them
// costs more than building a window, so it is done on a worker and the icon is put together on
// the UI thread when they are ready.

// Every size the file holds, decoded. Any thread.
QList<QImage> ReadIconPictures(const QString& path);

// The icon of those pictures. UI thread.
QIcon IconOf(const QList<QImage>& pictures);

}  // namespace ui::detail
