// The device list's resources: the port icons of its rows, its Connect and Setup buttons, the
// Wi-Fi wizard's two pictures, the routers' signal icons (three levels, open and secured), and the
// frames of the searching animation beside the picker's OK. Under application/icon, pic and wifi.
#include <QPainter>
#include <QPainterPath>
#include <QtMath>

#include "resource_maker.h"

namespace resource_maker {
namespace {

const QColor kInk(235, 235, 235);
const QColor kAccent(49, 120, 200);
const QColor kPanel(60, 66, 73);
const QColor kLock(230, 180, 60);

// A serial plug: a body with two pins and a cable.
QImage serialIcon() {
  QImage image = blank(16, 16);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(kAccent);
  p.drawRoundedRect(QRectF(3, 4, 10, 7), 1.5, 1.5);
  p.setBrush(kInk);
  p.drawRect(QRectF(5, 1, 2, 3));
  p.drawRect(QRectF(9, 1, 2, 3));
  p.setPen(QPen(kAccent, 2));
  p.drawLine(QPointF(8, 11), QPointF(8, 15));
  return image;
}

// A network: three linked nodes.
QImage networkIcon() {
  QImage image = blank(16, 16);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(kInk, 1.5));
  p.drawLine(QPointF(8, 4), QPointF(3, 12));
  p.drawLine(QPointF(8, 4), QPointF(13, 12));
  p.drawLine(QPointF(3, 12), QPointF(13, 12));
  p.setPen(Qt::NoPen);
  p.setBrush(kAccent);
  for (const QPointF& c : {QPointF(8, 4), QPointF(3, 12), QPointF(13, 12)})
    p.drawEllipse(c, 2.6, 2.6);
  return image;
}

// A row button's face, 68 x 23: a rounded panel; the text is the button's own.
QImage buttonFace(const QColor& colour) {
  QImage image = blank(68, 23);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(colour.lighter(140), 1));
  p.setBrush(colour);
  p.drawRoundedRect(QRectF(0.5, 0.5, 67, 22), 4, 4);
  return image;
}

// The wizard's background, 450 x 266: a computer and a router linked by a cable, with the hub on a
// USB cable (page 1), or the hub on a power pack beside the router (the finish picture).
QImage wizardPicture(bool finish) {
  // Light, so that the wizard's black texts over its lower part read well.
  QImage image(450, 266, QImage::Format_ARGB32);
  image.fill(QColor(236, 239, 243));
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(kPanel.lighter(150), 2));
  p.setBrush(kPanel);
  // The router with its two aerials, top right.
  p.drawRoundedRect(QRectF(300, 40, 110, 40), 6, 6);
  p.drawLine(QPointF(320, 40), QPointF(310, 12));
  p.drawLine(QPointF(390, 40), QPointF(400, 12));
  p.setPen(QPen(kAccent, 2));
  for (int r = 10; r <= 30; r += 10)
    p.drawArc(QRectF(355 - r, 20 - r, 2 * r, 2 * r), 45 * 16, 90 * 16);
  p.setPen(QPen(kPanel.lighter(150), 2));
  if (!finish) {
    // The computer, top left, cabled to the router.
    p.drawRect(QRectF(40, 30, 90, 60));
    p.drawRect(QRectF(70, 90, 30, 10));
    p.drawLine(QPointF(130, 60), QPointF(300, 60));
  } else {
    // The hub on its power pack under the router.
    p.drawRoundedRect(QRectF(320, 120, 70, 30), 5, 5);
    p.drawRect(QRectF(330, 175, 50, 22));
    p.drawLine(QPointF(355, 150), QPointF(355, 175));
  }
  p.setPen(Qt::NoPen);
  p.setBrush(kAccent);
  if (!finish) p.drawRoundedRect(QRectF(30, 220, 60, 26), 5, 5);
  return image;
}

// A signal icon, 22 x 21: `bars` of three arcs lit, with a lock for a secured router.
QImage signalIcon(int bars, bool secured) {
  QImage image = blank(22, 21);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  const QPointF centre(11, 18);
  for (int level = 1; level <= 3; ++level) {
    p.setPen(QPen(level <= bars ? kInk : kPanel, 2.2, Qt::SolidLine, Qt::RoundCap));
    const double r = 4.5 * level;
    p.drawArc(QRectF(centre.x() - r, centre.y() - r, 2 * r, 2 * r), 50 * 16, 80 * 16);
  }
  p.setPen(Qt::NoPen);
  p.setBrush(kInk);
  p.drawEllipse(centre, 1.8, 1.8);
  if (secured) {
    p.setBrush(kLock);
    p.drawRect(QRectF(15, 14, 6, 5));
    p.setPen(QPen(kLock, 1.2));
    p.setBrush(Qt::NoBrush);
    p.drawArc(QRectF(16, 11, 4, 6), 0, 180 * 16);
  }
  return image;
}

// One frame of the searching animation, 45 x 45: a magnifier circling.
QImage searchFrame(int step) {
  QImage image = blank(45, 45);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  const double angle = step * 2 * M_PI / 12;
  const QPointF centre(22.5 + 8 * std::cos(angle), 22.5 + 8 * std::sin(angle));
  p.setPen(QPen(kAccent, 3));
  p.setBrush(Qt::NoBrush);
  p.drawEllipse(centre - QPointF(3, 3), 7, 7);
  p.setPen(QPen(kAccent, 4, Qt::SolidLine, Qt::RoundCap));
  p.drawLine(centre + QPointF(2, 2), centre + QPointF(10, 10));
  return image;
}

}  // namespace

bool writeDeviceListPictures(const QString& resourcesDir) {
  const struct {
    const char* path;
    QImage image;
  } files[] = {
      {"application/icon/serial_port_highlight.png", serialIcon()},
      {"application/icon/net_port_highlight.png", networkIcon()},
      {"application/pic/connect.png", buttonFace(kAccent)},
      {"application/pic/setup.png", buttonFace(kPanel)},
      {"application/pic/wizard1.png", wizardPicture(false)},
      {"application/pic/wizard2.png", wizardPicture(true)},
      {"application/wifi/WiFi1.png", signalIcon(1, false)},
      {"application/wifi/WiFi2.png", signalIcon(2, false)},
      {"application/wifi/WiFi3.png", signalIcon(3, false)},
      {"application/wifi/WiFi1_pwd.png", signalIcon(1, true)},
      {"application/wifi/WiFi2_pwd.png", signalIcon(2, true)},
      {"application/wifi/WiFi3_pwd.png", signalIcon(3, true)},
  };
  for (const auto& file : files) {
    const QByteArray bytes = pngBytes(file.image);
    if (bytes.isEmpty() || !writeResourceFile(resourcesDir, file.path, bytes)) return false;
  }
  return true;
}

bool writeSearchFrames(const QString& folder) {
  for (int step = 0; step < 12; ++step) {
    const QByteArray bytes = pngBytes(searchFrame(step));
    const QString name = QString("search-%1.png").arg(step, 2, 10, QChar('0'));
    if (bytes.isEmpty() || !writeResourceFile(folder, name, bytes)) return false;
  }
  return true;
}

}  // namespace resource_maker
