// How the markers that carry a sensor id draw it: the id as "%.2X" in the inverted colour of the
// marker, on the marker itself and on its drag picture.
#pragma once

#include <QColor>
#include <QRectF>
#include <QString>

class QPainter;

namespace modelview {

// "%.2X": 5 -> "05", 0xA3 -> "A3".
QString sensorIdText(int sensorId);
// The colour with each component inverted, opaque.
QColor invertedColor(const QColor& color);
// A disc filling rect in colour, with the id centred on it at that pixel size.
void paintSensorMarker(QPainter* painter, const QRectF& rect, const QColor& color, int sensorId,
                       int pixelSize);
// The drag picture: the disc shrunk by 2 on every side in colour at alpha 150, the id at point
// size 25.
void paintSensorDragImage(QPainter* painter, const QRectF& rect, const QColor& color, int sensorId);

}  // namespace modelview
