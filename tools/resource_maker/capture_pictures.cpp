// The capture tool bar's icons: 32 x 32 line drawings, record in red, the rest in the accent blue;
// the shutter's dark variant in grey.
#include <QPainter>
#include <QPainterPath>

#include "resource_maker.h"

namespace resource_maker {

namespace {

const QColor kBlue(64, 156, 255);
const QColor kRed(230, 60, 60);
const QColor kGrey(120, 124, 130);

QImage icon(const QColor& colour, void (*draw)(QPainter&, const QColor&)) {
  QImage image = blank(32, 32);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(QPen(colour, 2.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  painter.setBrush(Qt::NoBrush);
  draw(painter, colour);
  return image;
}

// Idle: a ring around a dot. The two blink pictures: a full dot, and a ring alone.
void drawRecordIdle(QPainter& painter, const QColor& colour) {
  painter.drawEllipse(QPointF(16, 16), 12, 12);
  painter.setBrush(colour);
  painter.drawEllipse(QPointF(16, 16), 6.5, 6.5);
}
void drawRecordOn(QPainter& painter, const QColor& colour) {
  painter.setBrush(colour);
  painter.drawEllipse(QPointF(16, 16), 12, 12);
}
void drawRecordOff(QPainter& painter, const QColor&) {
  painter.drawEllipse(QPointF(16, 16), 12, 12);
}

// A plug meeting its socket, and the two apart.
void drawConnect(QPainter& painter, const QColor&) {
  painter.drawRoundedRect(QRectF(6, 11, 10, 10), 2, 2);
  painter.drawLine(QPointF(16, 14), QPointF(22, 14));
  painter.drawLine(QPointF(16, 18), QPointF(22, 18));
  painter.drawLine(QPointF(2, 16), QPointF(6, 16));
  painter.drawLine(QPointF(22, 10), QPointF(22, 22));
  painter.drawLine(QPointF(22, 16), QPointF(30, 16));
}
void drawDisconnect(QPainter& painter, const QColor&) {
  painter.drawRoundedRect(QRectF(3, 11, 10, 10), 2, 2);
  painter.drawLine(QPointF(13, 14), QPointF(17, 14));
  painter.drawLine(QPointF(13, 18), QPointF(17, 18));
  painter.drawLine(QPointF(23, 10), QPointF(23, 22));
  painter.drawLine(QPointF(23, 16), QPointF(30, 16));
  painter.drawLine(QPointF(17, 6), QPointF(20, 10));
  painter.drawLine(QPointF(17, 26), QPointF(20, 22));
}

// A figure in the T pose.
void drawCalibration(QPainter& painter, const QColor&) {
  painter.drawEllipse(QPointF(16, 6), 3, 3);
  painter.drawLine(QPointF(4, 12), QPointF(28, 12));
  painter.drawLine(QPointF(16, 10), QPointF(16, 20));
  painter.drawLine(QPointF(16, 20), QPointF(11, 29));
  painter.drawLine(QPointF(16, 20), QPointF(21, 29));
}

// A target's cross hair: the position set back to zero.
void drawZero(QPainter& painter, const QColor&) {
  painter.drawEllipse(QPointF(16, 16), 9, 9);
  painter.drawLine(QPointF(16, 2), QPointF(16, 10));
  painter.drawLine(QPointF(16, 22), QPointF(16, 30));
  painter.drawLine(QPointF(2, 16), QPointF(10, 16));
  painter.drawLine(QPointF(22, 16), QPointF(30, 16));
}

// A presentation remote with its two keys.
void drawShutter(QPainter& painter, const QColor& colour) {
  painter.drawRoundedRect(QRectF(10, 3, 12, 26), 5, 5);
  painter.setBrush(colour);
  painter.drawEllipse(QPointF(16, 11), 2.5, 2.5);
  painter.drawEllipse(QPointF(16, 20), 2.5, 2.5);
}

}  // namespace

bool writeCapturePictures(const QString& resourcesDir) {
  const QString folder = "application/toolbar/MotionCapture/";
  const struct {
    const char* name;
    QImage image;
  } icons[] = {
      {"Record1.png", icon(kRed, drawRecordIdle)},
      {"Record2.png", icon(kRed, drawRecordOn)},
      {"Record3.png", icon(kRed, drawRecordOff)},
      {"Connect.png", icon(kBlue, drawConnect)},
      {"Disconnect.png", icon(kBlue, drawDisconnect)},
      {"Calibration.png", icon(kBlue, drawCalibration)},
      {"Zero.png", icon(kBlue, drawZero)},
      {"shuttor.png", icon(kBlue, drawShutter)},
      {"shuttor_dark.png", icon(kGrey, drawShutter)},
  };
  for (const auto& entry : icons) {
    const QByteArray bytes = pngBytes(entry.image);
    if (bytes.isEmpty() || !writeResourceFile(resourcesDir, folder + entry.name, bytes)) {
      return false;
    }
  }
  return true;
}

}  // namespace resource_maker
