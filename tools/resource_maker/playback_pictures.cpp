// The pictures of the play controller panel and its range slider and frame ruler: the transport
// buttons (first, previous, play back, play, next, last, with the pause picture of a playing
// direction), the loop button in its two states, the ruler's handle and the slider's grips.
#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include "resource_maker.h"

namespace resource_maker {
namespace {

const QColor kSymbol(220, 224, 230);
const QColor kActive(54, 135, 198);
const QColor kMuted(120, 128, 138);
constexpr int kButtonPicture = 20;

// A transport symbol on a 20 x 20 transparent ground, filled in one colour.
QImage transport(const QColor& colour, void (*draw)(QPainterPath&)) {
  QImage image = blank(kButtonPicture, kButtonPicture);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  painter.setBrush(colour);
  QPainterPath path;
  draw(path);
  painter.drawPath(path);
  return image;
}

void triangleRight(QPainterPath& path, double left, double right) {
  path.moveTo(left, 4);
  path.lineTo(right, 10);
  path.lineTo(left, 16);
  path.closeSubpath();
}

void triangleLeft(QPainterPath& path, double left, double right) {
  path.moveTo(right, 4);
  path.lineTo(left, 10);
  path.lineTo(right, 16);
  path.closeSubpath();
}

void drawFirst(QPainterPath& path) {
  path.addRect(4, 4, 2.5, 12);
  triangleLeft(path, 7, 16);
}

void drawPrevious(QPainterPath& path) {
  triangleLeft(path, 3, 10);
  triangleLeft(path, 10, 17);
}

void drawPlayBack(QPainterPath& path) { triangleLeft(path, 5, 15); }

void drawPlay(QPainterPath& path) { triangleRight(path, 5, 15); }

void drawNext(QPainterPath& path) {
  triangleRight(path, 3, 10);
  triangleRight(path, 10, 17);
}

void drawLast(QPainterPath& path) {
  triangleRight(path, 4, 13);
  path.addRect(13.5, 4, 2.5, 12);
}

void drawPause(QPainterPath& path) {
  path.addRect(5, 4, 3.5, 12);
  path.addRect(11.5, 4, 3.5, 12);
}

// Two arrows chasing each other round a loop; crossed out when looping is off.
QImage loop(bool on) {
  QImage image = blank(kButtonPicture, kButtonPicture);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  const QColor colour = on ? kActive : kMuted;
  painter.setPen(QPen(colour, 2, Qt::SolidLine, Qt::RoundCap));
  painter.setBrush(Qt::NoBrush);
  painter.drawArc(QRectF(3, 4, 14, 12), 30 * 16, 150 * 16);
  painter.drawArc(QRectF(3, 4, 14, 12), 210 * 16, 150 * 16);
  painter.setPen(Qt::NoPen);
  painter.setBrush(colour);
  painter.drawPolygon(QPolygonF({QPointF(14, 2), QPointF(18, 6), QPointF(13, 8)}));
  painter.drawPolygon(QPolygonF({QPointF(6, 18), QPointF(2, 14), QPointF(7, 12)}));
  if (!on) {
    painter.setPen(QPen(kSymbol, 1.5, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(QPointF(3, 17), QPointF(17, 3));
  }
  return image;
}

// The frame ruler's handle: a pointer up to the scale with a stem below, 13 x 20.
QImage gaugeUp() {
  QImage image = blank(13, 20);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  painter.setBrush(kActive);
  painter.drawPolygon(QPolygonF({QPointF(6.5, 0), QPointF(12.5, 8), QPointF(0.5, 8)}));
  painter.drawRect(QRectF(5, 8, 3, 12));
  return image;
}

// Ridges that say "grab here": vertical bars side by side.
QImage ridges(int width, int height, int count) {
  QImage image = blank(width, height);
  QPainter painter(&image);
  painter.setPen(Qt::NoPen);
  painter.setBrush(kSymbol);
  const double pitch = double(width) / count;
  for (int i = 0; i < count; ++i) {
    painter.drawRect(QRectF(i * pitch + pitch / 2 - 1, 1, 2, height - 2));
  }
  return image;
}

}  // namespace

bool writePlaybackPictures(const QString& resourcesDir) {
  const struct {
    const char* name;
    QImage image;
  } pictures[] = {
      {"first.png", transport(kSymbol, drawFirst)},
      {"previous.png", transport(kSymbol, drawPrevious)},
      {"playback.png", transport(kSymbol, drawPlayBack)},
      {"play.png", transport(kSymbol, drawPlay)},
      {"next.png", transport(kSymbol, drawNext)},
      {"last.png", transport(kSymbol, drawLast)},
      {"pause.png", transport(kActive, drawPause)},
      {"norepeat.png", loop(false)},
      {"repeat.png", loop(true)},
      {"gaugeup.png", gaugeUp()},
      {"scrollTip.png", ridges(9, 10, 2)},
      {"thumb.png", ridges(14, 16, 3)},
  };
  for (const auto& picture : pictures) {
    const QByteArray bytes = pngBytes(picture.image);
    if (bytes.isEmpty()) return false;
    const QString path = QStringLiteral("application/pic/") + QLatin1String(picture.name);
    if (!writeResourceFile(resourcesDir, path, bytes)) return false;
  }
  return true;
}

}  // namespace resource_maker
