/*
 * Draws a ruler of frame numbers with a handle at the current value, over a window of frames from
 * minBound_ to maxBound_. renderRuler paints ticks and labels into the pixmap ruler_ and sets the
 * scale pixelsPerFrame_; paintEvent copies the exposed part and lays the handle on top, so moving
 * the handle needs no new rendering. Mouse positions go through frameAt to followCursor, values
 * from callers through moveValue, which shifts the window when a value lies beyond it. After a
 * change of bounds or width renderRuler must run again, because framePosition and frameAt use the
 * scale it left.
 */
#include "review/pixel_ruler.h"

#include <QHelpEvent>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QToolTip>

#include <algorithm>
#include <cmath>

namespace {

constexpr int kRulerHeight = 28;
// Handle rows, and how far the picture of a moved handle reaches right of its left edge.
constexpr int kHandleTop = 2;
constexpr int kHandleBottom = 21;
constexpr int kHandleRepaintSlack = 2;
// Far beyond any tick step a ruler can draw: keeps the quotient of a tiny scale an int.
constexpr double kLargestStep = 1e9;

}  // namespace

PixelRuler::PixelRuler(QWidget* parent)
    : QWidget(parent), handleIcon_(QStringLiteral(":/pic/resources/pic/gaugeup.png")) {
  setFixedHeight(kRulerHeight);
}

// The 0.5 gives the middle of the frame; the half handle is the margin that lets the handle fit at
// both ends.
double PixelRuler::framePosition(int frame) const {
  return (frame - minBound_ + 0.5) * pixelsPerFrame_ + handleWidth_ / 2;
}

QRect PixelRuler::handleRect(int frame) const {
  const int left = static_cast<int>(std::trunc(framePosition(frame))) - handleWidth_ / 2;
  return QRect(QPoint(left, kHandleTop), QPoint(left + handleWidth_ - 1, kHandleBottom));
}

// Inverts framePosition: with 8 pixels a frame, a cursor 20 pixels right of the left margin gives
// trunc(2.5) = 2, the third frame of the window. Positions over the margins are clamped to the
// first or last frame.
int PixelRuler::frameAt(int x) const {
  // A window without frames (a recording of none gives bounds 0 .. -1) has nothing to point at.
  if (maxBound_ < minBound_ || !(pixelsPerFrame_ > 0.0)) return minBound_;
  const double offset = std::trunc((x - handleWidth_ / 2) / pixelsPerFrame_);
  const double frame = offset + minBound_;
  return static_cast<int>(std::clamp(frame, double(minBound_), double(maxBound_)));
}

int PixelRuler::tickStep() const { return tickStepFor(labelWidth_, pixelsPerFrame_); }

std::vector<PixelRuler::Tick> PixelRuler::ticks() const {
  return ticksFor(minBound_, maxBound_, tickStep());
}

// Finds the frames from one tick to the next: those that fit under labelWidth, rounded up to a
// multiple of 5. A width of 12 at 1.5 pixels a frame gives 8, so the step is 10. The 0 for an
// unusable scale makes ticksFor return no ticks.
int PixelRuler::tickStepFor(double labelWidth, double pixelsPerFrame) {
  if (!(pixelsPerFrame > 0.0)) return 0;
  const double q = std::min(std::trunc(labelWidth / pixelsPerFrame), kLargestStep);
  if (q < 1.0) return 1;
  const int whole = static_cast<int>(q);
  return (whole + 4) / 5 * 5;
}

std::vector<PixelRuler::Tick> PixelRuler::ticksFor(int minBound, int maxBound, int step) {
  std::vector<Tick> result;
  if (step <= 0 || maxBound < minBound) return result;
  // A window from 7 has its first label at 10. With step 1 the frames 7, 8 and 9 get short ticks;
  // with a wider step they stay bare.
  const int firstLabelled = std::min((minBound + 4) / 5 * 5, maxBound);
  if (step == 1) {
    for (int frame = minBound; frame < firstLabelled; ++frame) result.push_back({frame, false});
  }
  // Counted in 64 bits, because the last addition may pass the largest int.
  long long count = 0;
  for (long long frame = firstLabelled; frame <= maxBound; frame += step, ++count) {
    result.push_back({static_cast<int>(frame), count % 5 == 0});
  }
  return result;
}

QSize PixelRuler::sizeHint() const {
  const double width = std::trunc((double(maxBound_) - minBound_ + 1) * labelWidth_);
  return QSize(static_cast<int>(std::max(width, 0.0)), kRulerHeight);
}

void PixelRuler::renderRuler(int width, int height) {
  if (width == 0 || height == 0) return;
  if (ruler_.isNull() || ruler_.width() < width) ruler_ = QPixmap(width, height);

  // Label width and scale must be set before ticks() and framePosition() are called below, as both
  // depend on them. labelWidth_ is a quarter of the space that maxBound_ needs in nines, and
  // labels stand five ticks apart, so neighbours keep a gap.
  const QFontMetrics metrics = fontMetrics();
  labelWidth_ =
      metrics.horizontalAdvance(QLatin1Char('9')) * QString::number(maxBound_).size() * 0.25;
  const long long frames = static_cast<long long>(maxBound_) - minBound_ + 1;
  pixelsPerFrame_ = frames > 0 ? double(width - handleWidth_ + 1) / double(frames) : 0.0;

  QPainter painter(&ruler_);
  QLinearGradient gradient(0, 0, 0, 28.0);
  gradient.setColorAt(0.0, backgroundColor_);
  gradient.setColorAt(1.0, backgroundColor_.lighter(150));
  painter.setPen(Qt::NoPen);
  painter.fillRect(QRect(0, 0, width, height), gradient);

  painter.setPen(QPen(baselineColor_.darker(200), baselinePenWidth_, Qt::SolidLine));
  painter.drawLine(handleWidth_ / 2, 1, this->width() - handleWidth_ / 2, 1);

  const QPen majorPen(majorTickColor_, majorTickPenWidth_, Qt::SolidLine);
  const QPen minorPen(minorTickColor_, minorTickPenWidth_, Qt::SolidLine);
  painter.setRenderHint(QPainter::Antialiasing);
  for (const Tick& tick : ticks()) {
    const double x = framePosition(tick.frame);
    if (!tick.major) {
      painter.setPen(minorPen);
      painter.drawLine(QPointF(x, 1.0), QPointF(x, 5.0));
      continue;
    }
    painter.setPen(majorPen);
    painter.drawLine(QPointF(x, 1.0), QPointF(x, 10.0));
    const QString label = QString::asprintf("%d", tick.frame);
    painter.setPen(labelColor_);
    const double left = std::trunc(x - metrics.horizontalAdvance(label) / 2.0);
    painter.drawText(QPointF(left, 23.0), label);
  }
}

void PixelRuler::paintEvent(QPaintEvent* event) {
  QPainter painter(this);
  const QRect area = event->rect();
  painter.setClipRect(area);
  if (!ruler_.isNull()) painter.drawPixmap(area, ruler_, area);
  const QRect handle = handleRect(value_);
  // A handle that starts left of the exposed area is not drawn, so a repaint meant to show it must
  // begin at its left edge or before, as in repaintHandles.
  if (handle.left() >= area.left()) {
    handleIcon_.paint(&painter, handle, Qt::AlignCenter,
                      isEnabled() ? QIcon::Normal : QIcon::Disabled, QIcon::Off);
  }
}

void PixelRuler::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  renderRuler(width(), height());
}

bool PixelRuler::event(QEvent* event) {
  if (event->type() != QEvent::ToolTip) return QWidget::event(event);
  auto* help = static_cast<QHelpEvent*>(event);
  QToolTip::showText(help->globalPos(), QString("%1").arg(frameAt(help->pos().x()), 0, 10));
  event->ignore();
  return true;
}

void PixelRuler::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) followCursor(event->pos().x());
}

void PixelRuler::mouseMoveEvent(QMouseEvent* event) {
  const int x = event->pos().x();
  if ((event->buttons() & Qt::LeftButton) && x >= 0 && x <= width() - 1) followCursor(x);
}

void PixelRuler::followCursor(int x) {
  const int frame = frameAt(x);
  if (frame == value_) return;
  const int old = value_;
  value_ = frame;
  repaintHandles(old, frame);
  emit valueChanged(value_);
}

// Both areas are computed with the present bounds and scale, so this suits a value moving inside
// the window; a shifted window needs a full update().
void PixelRuler::repaintHandles(int oldValue, int newValue) {
  const auto area = [this](int frame) {
    const int left = handleRect(frame).left();
    return QRect(QPoint(left, kHandleTop),
                 QPoint(left + handleWidth_ + kHandleRepaintSlack, kHandleBottom));
  };
  update(area(oldValue).united(area(newValue)));
}

void PixelRuler::setValue(int value) { moveValue(value, true); }

void PixelRuler::setValuePrivate(int value) { moveValue(value, false); }

void PixelRuler::moveValue(int value, bool notify) {
  if (value == value_) return;
  if (value >= minBound_ && value <= maxBound_) {
    const int old = value_;
    value_ = value;
    repaintHandles(old, value);
    if (notify) emit valueChanged(value);
    return;
  }
  // The window keeps its size and ends at the new value.
  const int size = maxBound_ - minBound_;
  // With a window 0 .. 99 the size is 99: value 120 gives 21 .. 120, and value 5 after that gives
  // 5 .. 104, with the new value as the first frame.
  if (value > maxBound_) {
    maxBound_ = value;
    minBound_ = value - size;
  } else {
    minBound_ = value;
    maxBound_ = value + size;
  }
  // Sent before value_ changes, so a slot that reads the value here still sees the old one.
  if (notify) emit minMaxBoundChanged(minBound_, maxBound_);
  value_ = value;
  renderRuler(width(), height());
  update();
  if (notify) emit valueChanged(value);
}

void PixelRuler::setMinMaxBound(long minBound, long maxBound) {
  moveBounds(static_cast<int>(minBound), static_cast<int>(maxBound), true);
}

void PixelRuler::setMinMaxBoundPrivate(long minBound, long maxBound) {
  moveBounds(static_cast<int>(minBound), static_cast<int>(maxBound), false);
}

// Sets the window and pulls the value into it. For bounds 0 .. -1 and value 50, min gives -1 and
// the outer max brings it back to 0, a case std::clamp does not allow.
void PixelRuler::moveBounds(int minBound, int maxBound, bool notify) {
  if (minBound == minBound_ && maxBound == maxBound_) return;
  minBound_ = minBound;
  maxBound_ = maxBound;
  if (notify) emit minMaxBoundChanged(minBound, maxBound);
  // In a window without frames (bounds 0 .. -1) the value stays at its lower bound.
  const int clamped = std::max(minBound, std::min(value_, maxBound));
  if (clamped != value_) {
    value_ = clamped;
    if (notify) emit valueChanged(value_);
  }
  renderRuler(width(), height());
  update();
}

void PixelRuler::reset() {
  minBound_ = 0;
  maxBound_ = 99;
  value_ = 0;
  renderRuler(width(), height());
  update();
}
