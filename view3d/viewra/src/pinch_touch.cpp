/*
 * Converts the pinch's angle and scale into one offset, added to and subtracted from the centre,
 * which therefore stays the midpoint.
 */
#include "pinch_touch.h"

#include <cmath>

namespace Viewra {

PinchTouchPoints pinchTouchPoints(const QPointF& centre, double rotationDegrees, double scale,
                                  int widgetWidth, int widgetHeight) {
  // An 800 by 600 widget gives 350; at scale 0.5 each point lies 175 pixels from the centre.
  const int radius = (widgetWidth + widgetHeight) / 4;
  const double angle = rotationDegrees * M_PI / 180.0;
  const QPointF offset(scale * std::cos(angle) * radius, scale * std::sin(angle) * radius);
  return {centre + offset, centre - offset};
}

}  // namespace Viewra
