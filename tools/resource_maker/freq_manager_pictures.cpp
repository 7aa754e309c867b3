// The radio-channel wizard's resources: the Kinode Pro sensor map (a body drawn through the 17
// sensor positions of the suit and its template), the hub with the channel it is on, and the
// channel tiles' backgrounds and icons. All under application/freq_manager/.
#include <QPainter>
#include <QPainterPath>

#include <array>

#include "resource_maker.h"

namespace resource_maker {
namespace {

const QColor kGround(43, 47, 51);
const QColor kLimb(120, 128, 138);
const QColor kInk(235, 235, 235);
const QColor kAccent(49, 120, 200);
const QColor kTile(60, 66, 73);
const QColor kDisabledTile(36, 39, 43);

// The sensor markers of the suit: template id (= sensor id) and top-left corner, each 41.6 wide.
constexpr double kMarkerSize = 41.6;
struct SensorPlace {
  int id;
  double x;
  double y;
};
constexpr std::array<SensorPlace, 17> kSensorPlaces = {{{1, 448.438, 718.75},
                                                        {2, 523.438, 903.125},
                                                        {3, 523.438, 1164.06},
                                                        {4, 534.375, 1395.31},
                                                        {5, 373.438, 904.688},
                                                        {6, 368.75, 1162.5},
                                                        {7, 364.062, 1392.19},
                                                        {8, 537.5, 373.438},
                                                        {9, 628.125, 495.312},
                                                        {10, 671.875, 654.688},
                                                        {11, 717.188, 787.5},
                                                        {12, 356.25, 373.438},
                                                        {13, 262.5, 493.75},
                                                        {14, 223.438, 656.25},
                                                        {15, 181.25, 790.625},
                                                        {16, 446.875, 178.125},
                                                        {17, 446.875, 487.5}}};

QPointF centreOf(int id) {
  const SensorPlace& place = kSensorPlaces[static_cast<std::size_t>(id - 1)];
  return QPointF(place.x + kMarkerSize / 2, place.y + kMarkerSize / 2);
}

std::vector<TemplateMarker> sensorMarkers() {
  std::vector<TemplateMarker> markers;
  for (const SensorPlace& place : kSensorPlaces)
    markers.push_back({place.id, centreOf(place.id), kMarkerSize});
  return markers;
}

// The body through the sensors: head (16), chest (17), hips (1), the arms from the shoulders
// (12-15 right, 8-11 left) and the legs (5-7 right, 2-4 left).
QImage sensorMapPicture() {
  QImage image(950, 1600, QImage::Format_RGB32);
  image.fill(kGround);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(QPen(kLimb, 28, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  painter.setBrush(Qt::NoBrush);
  painter.drawEllipse(centreOf(16), 80, 95);
  const auto chain = [&painter](std::initializer_list<QPointF> points) {
    QPainterPath path;
    bool first = true;
    for (const QPointF& p : points) {
      if (first) {
        path.moveTo(p);
      } else {
        path.lineTo(p);
      }
      first = false;
    }
    painter.drawPath(path);
  };
  const QPointF neck = centreOf(16) + QPointF(0, 100);
  chain({neck, centreOf(17), centreOf(1)});
  chain({centreOf(15), centreOf(14), centreOf(13), centreOf(12), centreOf(8), centreOf(9),
         centreOf(10), centreOf(11)});
  chain(
      {centreOf(7), centreOf(6), centreOf(5), centreOf(1), centreOf(2), centreOf(3), centreOf(4)});
  return image;
}

// Bold ink text in a box.
void drawBoldText(QPainter& painter, const QRectF& box, const QString& text, int pixelSize) {
  QFont font = painter.font();
  font.setBold(true);
  font.setPixelSize(pixelSize);
  painter.setFont(font);
  painter.setPen(kInk);
  painter.drawText(box, Qt::AlignCenter, text);
}
// Radio waves around `centre`: arcs of growing radius over the given angle (degrees).
void drawWaves(QPainter& painter, const QPointF& centre, int arcs, double spacing, int startAngle,
               int spanAngle) {
  for (int arc = 1; arc <= arcs; ++arc) {
    const double r = spacing * arc;
    painter.drawArc(QRectF(centre.x() - r, centre.y() - r, 2 * r, 2 * r), startAngle * 16,
                    spanAngle * 16);
  }
}

// The hub with its antenna and the channel's number on it.
QImage hubPicture(int channel) {
  QImage image = blank(160, 110);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(QPen(kLimb, 4, Qt::SolidLine, Qt::RoundCap));
  painter.drawLine(QPointF(120, 40), QPointF(120, 24));
  drawWaves(painter, QPointF(120, 24), 2, 9.0, 30, 120);
  painter.setPen(Qt::NoPen);
  painter.setBrush(kLimb);
  painter.drawRoundedRect(QRectF(10, 40, 140, 60), 10, 10);
  painter.setBrush(kAccent);
  painter.drawEllipse(QPointF(45, 70), 20, 20);
  drawBoldText(painter, QRectF(25, 50, 40, 40), QString::number(channel), 24);
  drawBoldText(painter, QRectF(70, 50, 75, 40), QStringLiteral("CH%1").arg(channel), 24);
  return image;
}

QImage tileBackground(const QColor& colour) {
  QImage image(40, 60, QImage::Format_RGB32);
  image.fill(colour);
  QPainter painter(&image);
  painter.setPen(colour.lighter(130));
  painter.drawRect(QRect(0, 0, 39, 59));
  return image;
}

// A tile's icon: radio waves with as many arcs as the channel's number, up to three, and the
// number beside them.
QImage tileIcon(int channel) {
  QImage image = blank(26, 26);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  painter.setBrush(kInk);
  painter.drawEllipse(QPointF(6, 20), 2.5, 2.5);
  painter.setPen(QPen(kInk, 2));
  painter.setBrush(Qt::NoBrush);
  drawWaves(painter, QPointF(6, 20), qMin(channel, 3), 5.0, 0, 90);
  drawBoldText(painter, QRectF(14, 0, 12, 12), QString::number(channel), 11);
  return image;
}

}  // namespace

bool writeFreqManagerResources(const QString& resourcesDir) {
  std::vector<std::pair<QString, QByteArray>> files = {
      {"KinodeProModel.xml",
       modelTemplateXml(":/freq_manager/resources/freq_manager/2.png", sensorMarkers())},
      {"2.png", pngBytes(sensorMapPicture())},
      {"1.png", pngBytes(hubPicture(1))},
      {"3-1.png", pngBytes(tileBackground(kAccent))},
      {"3-2.png", pngBytes(tileBackground(kTile))},
      {"3-3.png", pngBytes(tileBackground(kDisabledTile))},
  };
  for (int channel = 1; channel <= 5; ++channel) {
    if (channel > 1)
      files.push_back({QString("1-%1.png").arg(channel), pngBytes(hubPicture(channel))});
    files.push_back({QString("5-%1.png").arg(channel), pngBytes(tileIcon(channel))});
  }
  for (const auto& file : files) {
    if (file.second.isEmpty() ||
        !writeResourceFile(resourcesDir, "application/freq_manager/" + file.first, file.second)) {
      return false;
    }
  }
  return true;
}

}  // namespace resource_maker
