// Draws the navigation pictures and the program icon of the client. A developer tool, run by hand
// when the artwork changes (see res/art/README.md); its output is committed under res/pictures
// and res/icon, so building the client never needs it.
//
// Every picture is a rounded tile in its own colour with one white glyph, drawn in a 100 x 100
// design box that is scaled to the picture's size, so the five buttons read as one family.

#include <QColor>
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <QPolygonF>
#include <QString>
#include <cmath>
#include <cstdio>
#include <functional>

namespace {

using Glyph = std::function<void(QPainter&, const QColor& tile)>;

const QColor kWhite(255, 255, 255);

QPen GlyphPen(const QColor& colour, double width) {
  return QPen(colour, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

void DrawTile(QPainter& p, const QColor& base) {
  // A soft shadow below the tile keeps it apart from the light navigation strip.
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(0, 0, 0, 45));
  p.drawRoundedRect(QRectF(6, 8, 88, 88), 20, 20);
  QLinearGradient fill(0, 4, 0, 92);
  fill.setColorAt(0, base.lighter(125));
  fill.setColorAt(1, base.darker(108));
  p.setBrush(fill);
  p.setPen(QPen(base.darker(135), 1.6));
  p.drawRoundedRect(QRectF(5, 4, 90, 88), 20, 20);
  // A faint sheen on the upper half, as light falls on the strip from above.
  QLinearGradient sheen(0, 4, 0, 48);
  sheen.setColorAt(0, QColor(255, 255, 255, 70));
  sheen.setColorAt(1, QColor(255, 255, 255, 0));
  p.setPen(Qt::NoPen);
  p.setBrush(sheen);
  p.drawRoundedRect(QRectF(7, 6, 86, 42), 18, 18);
}

void DrawHall(QPainter& p, const QColor&) {
  // A task list: three rows, each with a bullet and a line of text.
  p.setBrush(kWhite);
  for (double y : {30.0, 48.0, 66.0}) {
    p.setPen(Qt::NoPen);
    p.drawEllipse(QPointF(29, y), 6, 6);
    p.setPen(GlyphPen(kWhite, 8));
    p.drawLine(QPointF(43, y), QPointF(74, y));
  }
}

void DrawPublish(QPainter& p, const QColor& tile) {
  // A sheet with a pencil writing on it.
  p.setPen(Qt::NoPen);
  p.setBrush(kWhite);
  p.drawRoundedRect(QRectF(22, 18, 42, 58), 5, 5);
  p.setPen(GlyphPen(tile.darker(110), 4.5));
  for (double y : {32.0, 44.0, 56.0}) p.drawLine(QPointF(31, y), QPointF(y < 50 ? 55 : 45, y));
  p.save();
  p.translate(62, 58);
  p.rotate(45);
  // Pencil pointing down-left after the rotation: body, ferrule, tip.
  p.setPen(QPen(tile.darker(140), 2.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  p.setBrush(QColor(255, 196, 61));
  p.drawRect(QRectF(-7, -26, 14, 34));
  p.setBrush(kWhite);
  p.drawRect(QRectF(-7, -34, 14, 8));
  QPolygonF tip;
  tip << QPointF(-7, 8) << QPointF(7, 8) << QPointF(0, 22);
  p.setBrush(QColor(250, 228, 190));
  p.drawPolygon(tip);
  p.setPen(Qt::NoPen);
  p.setBrush(tile.darker(160));
  QPolygonF lead;
  lead << QPointF(-2.5, 16.5) << QPointF(2.5, 16.5) << QPointF(0, 22);
  p.drawPolygon(lead);
  p.restore();
}

void DrawManage(QPainter& p, const QColor& tile) {
  // A clipboard with two ticked rows.
  p.setPen(Qt::NoPen);
  p.setBrush(kWhite);
  p.drawRoundedRect(QRectF(24, 20, 52, 64), 6, 6);
  p.setBrush(tile.darker(125));
  p.drawRoundedRect(QRectF(37, 14, 26, 12), 4, 4);
  p.setBrush(kWhite);
  p.drawEllipse(QPointF(50, 17), 3, 3);
  QPen tick = GlyphPen(QColor(39, 174, 96), 5);
  QPen line = GlyphPen(tile.darker(105), 4.5);
  for (double y : {42.0, 62.0}) {
    p.setPen(tick);
    p.drawPolyline(QPolygonF({QPointF(31, y), QPointF(36, y + 5), QPointF(45, y - 5)}));
    p.setPen(line);
    p.drawLine(QPointF(52, y), QPointF(68, y));
  }
}

void DrawPerson(QPainter& p, const QColor&) {
  // Head and shoulders.
  p.setPen(Qt::NoPen);
  p.setBrush(kWhite);
  p.drawEllipse(QPointF(50, 36), 15, 15);
  QPainterPath shoulders;
  shoulders.moveTo(22, 80);
  shoulders.cubicTo(22, 58, 36, 54, 50, 54);
  shoulders.cubicTo(64, 54, 78, 58, 78, 80);
  shoulders.closeSubpath();
  p.drawPath(shoulders);
}

void DrawKey(QPainter& p, const QColor&) {
  // A key: ring, shaft and two teeth.
  p.setBrush(Qt::NoBrush);
  p.setPen(GlyphPen(kWhite, 9));
  p.drawEllipse(QPointF(36, 38), 13, 13);
  p.drawLine(QPointF(46, 48), QPointF(74, 76));
  p.drawLine(QPointF(62, 64), QPointF(70, 56));
  p.drawLine(QPointF(70, 72), QPointF(77, 65));
}

void DrawMonogram(QPainter& p, const QColor&) {
  // The program's letter with a tick beside it: tasks done between shops.
  p.setPen(QPen(kWhite, 12, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  p.drawLine(QPointF(32, 24), QPointF(32, 74));
  p.drawLine(QPointF(64, 24), QPointF(38, 50));
  p.drawLine(QPointF(44, 46), QPointF(66, 74));
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(255, 176, 46));
  p.drawEllipse(QPointF(72, 30), 9, 9);
}

QImage Draw(int width, int height, const QColor& tile, const Glyph& glyph) {
  QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  double side = std::min(width, height);
  p.translate((width - side) / 2.0, (height - side) / 2.0);
  p.scale(side / 100.0, side / 100.0);
  DrawTile(p, tile);
  glyph(p, tile);
  p.end();
  return image.convertToFormat(QImage::Format_ARGB32);
}

bool Save(const QImage& image, const QString& path) {
  if (image.save(path, "PNG")) return true;
  std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  QGuiApplication app(argc, argv);
  QString res = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("res");
  QDir().mkpath(res + "/pictures");
  QDir().mkpath(res + "/icon");

  struct Picture {
    int id, width, height;
    QColor tile;
    Glyph glyph;
  };
  const Picture pictures[] = {
      {132, 50, 49, QColor(52, 120, 206), DrawHall},
      {139, 50, 50, QColor(38, 160, 110), DrawPublish},
      {140, 60, 60, QColor(232, 126, 34), DrawManage},
      {141, 50, 50, QColor(142, 84, 186), DrawPerson},
      {142, 50, 52, QColor(21, 150, 160), DrawKey},
  };
  bool ok = true;
  for (const Picture& picture : pictures) {
    QImage image = Draw(picture.width, picture.height, picture.tile, picture.glyph);
    ok &= Save(image, QString("%1/pictures/%2.png").arg(res).arg(picture.id));
    // Drawn again at twice the size, not scaled up, for screens with two device pixels per
    // pixel: the buttons load it in place of the small one there.
    QImage sharp = Draw(2 * picture.width, 2 * picture.height, picture.tile, picture.glyph);
    ok &= Save(sharp, QString("%1/pictures/%2@2x.png").arg(res).arg(picture.id));
  }
  for (int size : {16, 20, 24, 32, 40, 48, 64, 128, 256}) {
    QImage image = Draw(size, size, QColor(40, 104, 180), DrawMonogram);
    ok &= Save(image, QString("%1/icon/korvana-%2.png").arg(res).arg(size));
  }
  return ok ? 0 : 1;
}
