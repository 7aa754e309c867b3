// Pictures and icons: plain symbols drawn with QPainter, saved as PNG, JPEG or ICO.
#include <QBuffer>
#include <QImage>
#include <QImageWriter>
#include <QPainter>
#include <QPainterPath>

#include <cstdio>

#include "resource_maker.h"

namespace resource_maker {
namespace {

const QColor kAccent(49, 120, 200);
const QColor kWarning(230, 170, 30);
const QColor kRecord(210, 40, 40);
const QColor kInk(235, 235, 235);

QImage blank(int width, int height) {
  QImage image(width, height, QImage::Format_ARGB32);
  image.fill(Qt::transparent);
  return image;
}

// A filled disc with a character on it: the message-box marks.
QImage mark(const QColor& colour, const QString& glyph) {
  QImage image = blank(32, 32);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  painter.setBrush(colour);
  painter.drawEllipse(QRectF(1, 1, 30, 30));
  QFont font = painter.font();
  font.setBold(true);
  font.setPixelSize(22);
  painter.setFont(font);
  painter.setPen(kInk);
  painter.drawText(image.rect(), Qt::AlignCenter, glyph);
  return image;
}

QImage disc(int size, const QColor& colour) {
  QImage image = blank(size, size);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  painter.setBrush(colour);
  painter.drawEllipse(QRectF(2, 2, size - 4, size - 4));
  return image;
}

QImage anchor() {
  QImage image = blank(16, 16);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(QPen(kAccent, 2));
  painter.drawLine(QPointF(8, 3), QPointF(8, 13));
  painter.drawLine(QPointF(4, 6), QPointF(12, 6));
  painter.drawArc(QRectF(3, 7, 10, 7), 180 * 16, 180 * 16);
  return image;
}

QImage appIcon() {
  QImage image = blank(32, 32);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  painter.setBrush(kAccent);
  painter.drawRoundedRect(QRectF(0, 0, 32, 32), 6, 6);
  QFont font = painter.font();
  font.setBold(true);
  font.setPixelSize(15);
  painter.setFont(font);
  painter.setPen(kInk);
  painter.drawText(image.rect(), Qt::AlignCenter, "TK");
  return image;
}

// The tree arrows of the property editor: pointing right (collapsed) or down (expanded).
QImage arrow(bool down) {
  QImage image = blank(9, 9);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  painter.setBrush(QColor(160, 170, 180));
  QPainterPath path;
  if (down) {
    path.moveTo(1, 2);
    path.lineTo(8, 2);
    path.lineTo(4.5, 7);
  } else {
    path.moveTo(2, 1);
    path.lineTo(7, 4.5);
    path.lineTo(2, 8);
  }
  painter.drawPath(path);
  return image;
}

// The scene tool bar's 32 x 32 icons, drawn in the accent colour on a transparent ground.
QImage sceneIcon(void (*draw)(QPainter&)) {
  QImage image = blank(32, 32);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(QPen(kAccent, 2.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  painter.setBrush(Qt::NoBrush);
  draw(painter);
  return image;
}

// A floor in perspective.
void drawBackground(QPainter& painter) {
  const QPolygonF floor({QPointF(9, 10), QPointF(23, 10), QPointF(30, 26), QPointF(2, 26)});
  painter.drawPolygon(floor);
  painter.drawLine(QPointF(16, 10), QPointF(16, 26));
  painter.drawLine(QPointF(5.5, 18), QPointF(26.5, 18));
}

// A camera with an arrow to what it follows.
void drawCameraTrack(QPainter& painter) {
  painter.drawRoundedRect(QRectF(3, 9, 15, 11), 2, 2);
  painter.drawPolygon(
      QPolygonF({QPointF(18, 12), QPointF(23, 9), QPointF(23, 20), QPointF(18, 17)}));
  painter.drawLine(QPointF(8, 25), QPointF(28, 25));
  painter.drawLine(QPointF(24, 22), QPointF(28, 25));
  painter.drawLine(QPointF(24, 28), QPointF(28, 25));
}

// The centre-of-mass symbol: a quartered disc.
void drawMass(QPainter& painter) {
  painter.drawEllipse(QRectF(5, 5, 22, 22));
  painter.setBrush(kAccent);
  painter.drawPie(QRectF(5, 5, 22, 22), 0, 90 * 16);
  painter.drawPie(QRectF(5, 5, 22, 22), 180 * 16, 90 * 16);
}

// A ball and the shadow it casts.
void drawShadow(QPainter& painter) {
  painter.drawEllipse(QRectF(10, 3, 13, 13));
  painter.setPen(Qt::NoPen);
  painter.setBrush(QColor(kAccent.red(), kAccent.green(), kAccent.blue(), 150));
  painter.drawEllipse(QRectF(5, 21, 23, 7));
}

// The origin: two axes and a flag at their crossing.
void drawStartMarker(QPainter& painter) {
  painter.drawLine(QPointF(4, 27), QPointF(29, 27));
  painter.drawLine(QPointF(4, 27), QPointF(4, 4));
  painter.drawLine(QPointF(10, 24), QPointF(10, 6));
  painter.setBrush(kAccent);
  painter.drawPolygon(QPolygonF({QPointF(10, 6), QPointF(22, 10), QPointF(10, 14)}));
}

// The working-mode reference: the ways a take goes from the suit to a file, one box per mode.
QImage modeHint() {
  QImage image(960, 540, QImage::Format_RGB32);
  image.fill(QColor(43, 47, 51));
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  QFont font = painter.font();
  font.setPixelSize(22);
  painter.setFont(font);
  const struct {
    QRectF box;
    const char* text;
  } boxes[] = {
      {QRectF(40, 60, 240, 90), "Suit / receiver"},   {QRectF(360, 60, 240, 90), "Live capture"},
      {QRectF(680, 60, 240, 90), "Data sender"},      {QRectF(360, 240, 240, 90), "Recording"},
      {QRectF(360, 420, 240, 90), "Replay and edit"}, {QRectF(680, 420, 240, 90), "Export"},
  };
  for (const auto& b : boxes) {
    painter.setPen(QPen(kAccent, 3));
    painter.setBrush(QColor(58, 63, 69));
    painter.drawRoundedRect(b.box, 10, 10);
    painter.setPen(kInk);
    painter.drawText(b.box, Qt::AlignCenter, QString::fromLatin1(b.text));
  }
  painter.setPen(QPen(kInk, 3));
  const QLineF arrows[] = {
      {280, 105, 360, 105}, {600, 105, 680, 105}, {480, 150, 480, 240},
      {480, 330, 480, 420}, {600, 465, 680, 465},
  };
  for (const QLineF& line : arrows) {
    painter.drawLine(line);
    const QPointF tip = line.p2();
    const QLineF back(tip, line.p1());
    for (qreal turn : {-25.0, 25.0}) {
      QLineF barb = back;
      barb.setLength(14);
      barb.setAngle(back.angle() + turn);
      painter.drawLine(barb);
    }
  }
  return image;
}

QByteArray encode(const QImage& image, const char* format) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  QImageWriter writer(&buffer, format);
  if (!writer.write(image)) {
    std::fprintf(stderr, "cannot encode %s: %s\n", format, qPrintable(writer.errorString()));
    return {};
  }
  return bytes;
}

}  // namespace

bool writePictures(const QString& resourcesDir) {
  const struct {
    const char* path;
    QImage image;
    const char* format;
  } pictures[] = {
      {"rootpictures/warning_mark.png", mark(kWarning, "!"), "png"},
      {"rootpictures/info_mark.png", mark(kAccent, "i"), "png"},
      {"rootpictures/question_mark.png", mark(kAccent, "?"), "png"},
      {"rootpictures/anchor_indicator.ico", anchor(), "ico"},
      {"rootpictures/record_indicator.ico", disc(16, kRecord), "ico"},
      {"application/icon/AppInfo/KinodePro.ico", appIcon(), "ico"},
      {"propertybrowser/images/collapsed.png", arrow(false), "png"},
      {"propertybrowser/images/expanded.png", arrow(true), "png"},
      {"application/toolbar/SceneView/background.png", sceneIcon(drawBackground), "png"},
      {"application/toolbar/SceneView/camera_track.png", sceneIcon(drawCameraTrack), "png"},
      {"application/toolbar/SceneView/mass.png", sceneIcon(drawMass), "png"},
      {"application/toolbar/SceneView/shandow.png", sceneIcon(drawShadow), "png"},
      {"application/toolbar/SceneView/start_marker.png", sceneIcon(drawStartMarker), "png"},
      {"application/pic/modeHint.png", modeHint(), "png"},
      {"application/pic/modeHint_zh_cn.jpg", modeHint(), "jpg"},
  };
  for (const auto& picture : pictures) {
    const QByteArray bytes = encode(picture.image, picture.format);
    if (bytes.isEmpty() || !writeResourceFile(resourcesDir, picture.path, bytes)) return false;
  }
  return true;
}

}  // namespace resource_maker
