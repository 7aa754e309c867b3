/*
 * Draws a sensor as a filled disc with its id centred on it, in the given colour for the marker
 * and translucent for the drag image. Both share the same id text and contrast colour.
 */
#include "modelview/sensor_marker.h"

#include <QPainter>

namespace modelview {

// At least two upper-case hex digits: 10 gives "0A" and 255 gives "FF".
QString sensorIdText(int sensorId) { return QString::asprintf("%.2X", sensorId); }

// The alpha is not carried over, so the id stays opaque on the translucent drag disc.
QColor invertedColor(const QColor& color) {
  return QColor(255 - color.red(), 255 - color.green(), 255 - color.blue());
}

void paintSensorMarker(QPainter* painter, const QRectF& rect, const QColor& color, int sensorId,
                       int pixelSize) {
  painter->setPen(color);
  painter->setBrush(color);
  painter->drawEllipse(rect);
  QFont font;
  font.setPixelSize(pixelSize);
  painter->setFont(font);
  painter->setPen(invertedColor(color));
  painter->drawText(rect, Qt::AlignCenter, sensorIdText(sensorId));
}

void paintSensorDragImage(QPainter* painter, const QRectF& rect, const QColor& color,
                          int sensorId) {
  const QRectF disc = rect.adjusted(2, 2, -2, -2);
  QColor translucent = color;
  translucent.setAlpha(150);
  painter->setPen(translucent);
  painter->setBrush(translucent);
  painter->drawEllipse(disc);
  QFont font;
  font.setPointSize(25);
  painter->setFont(font);
  painter->setPen(invertedColor(color));
  painter->drawText(disc, Qt::AlignCenter, sensorIdText(sensorId));
}

}  // namespace modelview
