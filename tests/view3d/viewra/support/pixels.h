// What the render window's colours look like in a drawn frame.
#pragma once

#include <QColor>
#include <QImage>
#include <cstdlib>

inline bool near(QRgb pixel, int red, int green, int blue, int tolerance = 2) {
  return std::abs(qRed(pixel) - red) <= tolerance && std::abs(qGreen(pixel) - green) <= tolerance &&
         std::abs(qBlue(pixel) - blue) <= tolerance;
}
inline bool isClearColour(QRgb p) { return near(p, 26, 26, 26); }     // 0.1 grey
inline bool isLightGround(QRgb p) { return near(p, 128, 128, 128); }  // 0.5 grey
inline bool isDarkGround(QRgb p) { return near(p, 102, 102, 102); }   // 0.4 grey
inline bool isGround(QRgb p) { return isLightGround(p) || isDarkGround(p); }
inline bool isMarkerRed(QRgb p) { return near(p, 255, 0, 0); }
inline bool isSeparator(QRgb p) { return near(p, 32, 35, 41, 0); }

// The red pixels of a row between two columns: the first and last, or (-1, -1).
struct Span {
  int first = -1;
  int last = -1;
  int centreTimesTwo() const { return first + last; }
};
inline Span redSpan(const QImage& image, int row, int from, int to) {
  Span span;
  for (int x = from; x < to; ++x) {
    if (!isMarkerRed(image.pixel(x, row))) continue;
    if (span.first < 0) span.first = x;
    span.last = x;
  }
  return span;
}
