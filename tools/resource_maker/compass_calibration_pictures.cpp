// The compass calibration wizard's pictures, beside the radio-channel wizard's under
// application/freq_manager/: the suit's sensors being switched on (6.png, the connection page)
// and a sensor with the turns it has been through (sensor_calibration_static.jpg, the still
// picture shown once the instruction video has ended).
#include <QBuffer>
#include <QImageWriter>
#include <QPainter>
#include <QPainterPath>
#include <cstdio>

#include "resource_maker.h"

namespace resource_maker {
namespace {

const QColor kGround(24, 26, 29);
const QColor kBody(49, 120, 200);
const QColor kSide(99, 165, 208);
const QColor kInk(235, 235, 235);
const QColor kOn(90, 200, 110);
const QColor kTrack(120, 128, 138);

// A sensor module seen from above: a rounded box with its arrow (x) and a light.
void drawModule(QPainter& painter, const QRectF& box, const QColor& light) {
  painter.setPen(QPen(kSide, 3));
  painter.setBrush(kBody);
  painter.drawRoundedRect(box, box.height() * 0.2, box.height() * 0.2);
  painter.setPen(QPen(kInk, 3, Qt::SolidLine, Qt::RoundCap));
  const double y = box.center().y();
  painter.drawLine(QPointF(box.left() + box.width() * 0.2, y),
                   QPointF(box.left() + box.width() * 0.65, y));
  painter.drawLine(QPointF(box.left() + box.width() * 0.65, y),
                   QPointF(box.left() + box.width() * 0.55, y - box.height() * 0.15));
  painter.drawLine(QPointF(box.left() + box.width() * 0.65, y),
                   QPointF(box.left() + box.width() * 0.55, y + box.height() * 0.15));
  painter.setPen(Qt::NoPen);
  painter.setBrush(light);
  painter.drawEllipse(QPointF(box.right() - box.width() * 0.12, box.top() + box.height() * 0.22),
                      box.height() * 0.08, box.height() * 0.08);
}

// Three sensors, their lights on, and a power sign.
QImage powerOnPicture() {
  QImage image = blank(150, 110);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  drawModule(painter, QRectF(8, 8, 64, 38), kOn);
  drawModule(painter, QRectF(8, 62, 64, 38), kOn);
  drawModule(painter, QRectF(78, 62, 64, 38), kOn);
  painter.setPen(QPen(kOn, 5, Qt::SolidLine, Qt::RoundCap));
  painter.setBrush(Qt::NoBrush);
  const QPointF centre(110, 28);
  painter.drawArc(QRectF(centre.x() - 17, centre.y() - 17, 34, 34), 120 * 16, 300 * 16);
  painter.drawLine(centre + QPointF(0, -21), centre + QPointF(0, -4));
  return image;
}

// An arrowed ellipse: one of the turns the sensor went through.
void drawTurn(QPainter& painter, const QRectF& ellipse, int startAngle) {
  painter.setPen(QPen(kTrack, 3, Qt::SolidLine, Qt::RoundCap));
  painter.setBrush(Qt::NoBrush);
  painter.drawArc(ellipse, startAngle * 16, 300 * 16);
}

QImage stillPicture() {
  QImage image(468, 272, QImage::Format_RGB32);
  image.fill(kGround);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  drawTurn(painter, QRectF(124, 56, 220, 110), 30);
  drawTurn(painter, QRectF(184, 26, 100, 170), 120);
  drawTurn(painter, QRectF(144, 36, 180, 150), 210);
  drawModule(painter, QRectF(190, 88, 88, 46), kOn);
  QFont font = painter.font();
  font.setPixelSize(18);
  painter.setFont(font);
  painter.setPen(kInk);
  painter.drawText(QRectF(0, 206, 468, 26), Qt::AlignCenter,
                   QStringLiteral("Hold on while the sensors are calibrated"));
  return image;
}

QByteArray jpegBytes(const QImage& image) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  QImageWriter writer(&buffer, "jpg");
  writer.setQuality(90);
  if (!writer.write(image)) {
    std::fprintf(stderr, "cannot encode jpg: %s\n", qPrintable(writer.errorString()));
    return {};
  }
  return bytes;
}

}  // namespace

bool writeCompassCalibrationResources(const QString& resourcesDir) {
  const std::vector<std::pair<QString, QByteArray>> files = {
      {"6.png", pngBytes(powerOnPicture())},
      {"sensor_calibration_static.jpg", jpegBytes(stillPicture())},
  };
  for (const auto& file : files) {
    if (file.second.isEmpty() ||
        !writeResourceFile(resourcesDir, "application/freq_manager/" + file.first, file.second)) {
      return false;
    }
  }
  return true;
}

}  // namespace resource_maker
