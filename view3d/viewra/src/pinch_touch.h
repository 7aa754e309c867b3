// A two-finger pinch as the two touch points the scene graph's manipulators understand.
#pragma once

#include <QPointF>

namespace Viewra {

struct PinchTouchPoints {
  QPointF first;
  QPointF second;
};

// The two points lie on a circle of radius (width + height) / 4 (integer division) scaled by the
// pinch's total scale factor, at its total rotation angle (degrees), on either side of its centre
// (widget pixels).
PinchTouchPoints pinchTouchPoints(const QPointF& centre, double rotationDegrees, double scale,
                                  int widgetWidth, int widgetHeight);

}  // namespace Viewra
