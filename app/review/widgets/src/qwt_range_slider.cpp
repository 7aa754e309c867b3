/*
 * Paints and moves the bar of a chosen stretch over a Qwt scale. The ratios lower_ and upper_ are
 * the state: rangeBarRect turns them into pixels for painting and hit tests, mouseMoveEvent turns
 * dragged pixels back into ratios, and both measure against the width less minimumBarWidth_, so
 * they must change together. A drag or double click stores the ratios, repaints through
 * sliderChange and sends the frames with emitRange. Trough, groove and scale are placed
 * independently of the bar by layoutSlider, which runs on a resize and, once the widget is
 * polished, after a change of layout property, font, style or scale.
 */
#include "review/qwt_range_slider.h"

#include <qwt_scale_draw.h>
#include <qwt_scale_map.h>

#include <qdrawutil.h>
#include <QApplication>
#include <QEvent>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPixmap>
#include <QStyle>
#include <QStyleOption>

#include <algorithm>
#include <cmath>

namespace {

// The grips are this wide at each end of the bar; grabbing the bar within them stretches it.
constexpr int kGripWidth = 18;
// QSlider's shortest length, which QwtSlider keeps too.
constexpr int kShortestLength = 84;
constexpr int kAutomaticHandleThickness = 16;

// The side has to agree with layoutSlider: a horizontal TrailingScale puts the slider at the
// bottom, so its scale gets TopScale and grows upwards, away from it.
QwtScaleDraw::Alignment scaleAlignment(Qt::Orientation orientation,
                                       QwtRangeSlider::ScalePosition position) {
  if (orientation == Qt::Vertical) {
    // No scale lays out as a scale on the left.
    return position == QwtRangeSlider::LeadingScale ? QwtScaleDraw::RightScale
                                                    : QwtScaleDraw::LeftScale;
  }
  // No scale lays out as a scale below.
  return position == QwtRangeSlider::TrailingScale ? QwtScaleDraw::TopScale
                                                   : QwtScaleDraw::BottomScale;
}

// A size with a side below 1 counts as unset. With a trough a horizontal handle is 32 x 16 and a
// vertical one 16 x 32; without a trough it is the other way round, since a vertical handle is
// then turned twice.
QSize automaticHandleSize(const QSize& size, Qt::Orientation orientation, bool trough) {
  if (!size.isEmpty()) return size;
  QSize handle(2 * kAutomaticHandleThickness, kAutomaticHandleThickness);
  if (!trough) handle.transpose();
  if (orientation == Qt::Vertical) handle.transpose();
  return handle;
}

}  // namespace

// The layout fields of QwtSlider, with its defaults.
struct QwtRangeSlider::PrivateData {
  QRect sliderRect;
  QSize handleSize{-1, -1};
  int borderWidth = 2;
  int spacing = 4;
  Qt::Orientation orientation = Qt::Vertical;
  ScalePosition scalePosition = TrailingScale;
  bool hasTrough = true;
  bool hasGroove = false;
  // Distance from the value's position to the cursor at the press; mutable because the const
  // isScrollPosition stores it for scrolledTo.
  mutable int mouseOffset = 0;
  // An empty size means not yet computed; layoutSlider(true) empties it again.
  mutable QSize sizeHintCache{-1, -1};
};

QwtRangeSlider::QwtRangeSlider(QWidget* parent)
    : QwtAbstractSlider(parent), d_(std::make_unique<PrivateData>()) {
  initSlider(Qt::Vertical);
}

QwtRangeSlider::~QwtRangeSlider() = default;

void QwtRangeSlider::initSlider(Qt::Orientation orientation) {
  if (orientation == Qt::Vertical) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::MinimumExpanding);
  } else {
    setSizePolicy(QSizePolicy::MinimumExpanding, QSizePolicy::Fixed);
  }
  // setSizePolicy marks the policy as set by hand. Clearing the mark lets setOrientation transpose
  // it later, while a policy set by the owner keeps the mark and is left alone.
  setAttribute(Qt::WA_WState_OwnSizePolicy, false);
  d_->orientation = orientation;
  auto* draw = new QwtScaleDraw();
  draw->setAlignment(scaleAlignment(orientation, d_->scalePosition));
  draw->setLength(100);
  // The base class takes ownership of the draw. scaleDraw() casts back to QwtScaleDraw without a
  // check, so the draw installed must be of that type.
  setAbstractScaleDraw(draw);
  setScale(0.0, 100.0);
  setValue(0.0);
}

QwtScaleDraw* QwtRangeSlider::scaleDraw() const {
  return static_cast<QwtScaleDraw*>(const_cast<QwtRangeSlider*>(this)->abstractScaleDraw());
}

void QwtRangeSlider::setOrientation(Qt::Orientation orientation) {
  if (orientation == d_->orientation) return;
  d_->orientation = orientation;
  scaleDraw()->setAlignment(scaleAlignment(orientation, d_->scalePosition));
  if (!testAttribute(Qt::WA_WState_OwnSizePolicy)) {
    QSizePolicy policy = sizePolicy();
    policy.transpose();
    setSizePolicy(policy);
    setAttribute(Qt::WA_WState_OwnSizePolicy, false);
  }
  // Before polishing, font and style may still change, so the layout waits; resizeEvent makes it
  // without this test.
  if (testAttribute(Qt::WA_WState_Polished)) layoutSlider(true);
}

Qt::Orientation QwtRangeSlider::orientation() const { return d_->orientation; }

void QwtRangeSlider::setScalePosition(ScalePosition position) {
  if (position == d_->scalePosition) return;
  d_->scalePosition = position;
  scaleDraw()->setAlignment(scaleAlignment(d_->orientation, position));
  if (testAttribute(Qt::WA_WState_Polished)) layoutSlider(true);
}

QwtRangeSlider::ScalePosition QwtRangeSlider::scalePosition() const { return d_->scalePosition; }

void QwtRangeSlider::setTrough(bool on) {
  if (on == d_->hasTrough) return;
  d_->hasTrough = on;
  if (testAttribute(Qt::WA_WState_Polished)) layoutSlider(true);
}

bool QwtRangeSlider::hasTrough() const { return d_->hasTrough; }

void QwtRangeSlider::setGroove(bool on) {
  if (on == d_->hasGroove) return;
  d_->hasGroove = on;
  if (testAttribute(Qt::WA_WState_Polished)) layoutSlider(true);
}

bool QwtRangeSlider::hasGroove() const { return d_->hasGroove; }

void QwtRangeSlider::setHandleSize(const QSize& size) {
  if (size == d_->handleSize) return;
  d_->handleSize = size;
  if (testAttribute(Qt::WA_WState_Polished)) layoutSlider(true);
}

QSize QwtRangeSlider::handleSize() const { return d_->handleSize; }

void QwtRangeSlider::setBorderWidth(int width) {
  width = std::max(width, 0);
  if (width == d_->borderWidth) return;
  d_->borderWidth = width;
  if (testAttribute(Qt::WA_WState_Polished)) layoutSlider(true);
}

int QwtRangeSlider::borderWidth() const { return d_->borderWidth; }

void QwtRangeSlider::setSpacing(int spacing) {
  if (spacing < 1) spacing = 0;
  if (spacing == d_->spacing) return;
  d_->spacing = spacing;
  if (testAttribute(Qt::WA_WState_Polished)) layoutSlider(true);
}

int QwtRangeSlider::spacing() const { return d_->spacing; }

// The ratios are taken as they come, so the caller must keep 0 <= lower <= upper <= 1.
// selectionState_ and the remembered pair stay as they were, and the next double click acts on
// them.
void QwtRangeSlider::setSelection(double lower, double upper) {
  lower_ = lower;
  upper_ = upper;
}

QRect QwtRangeSlider::sliderRect() const { return d_->sliderRect; }

QSize QwtRangeSlider::effectiveHandleSize() const {
  return automaticHandleSize(d_->handleSize, d_->orientation, d_->hasTrough);
}

// The slider (trough) and the scale share the contents rectangle: along the scale, its ends stand
// half a handle (and the border) in from the slider's ends, or further where the scale's labels
// need it; across, the slider is the handle's thickness plus the border, with the scale beside it
// at the spacing.
void QwtRangeSlider::layoutSlider(bool updateGeometry) {
  // Horizontal example with the defaults: border 2 and handle 32 x 16 give a distance of 18.
  // Contents 0 .. 399 put the scale at 18 .. 381 and the slider at 0 .. 399. If the labels need 25
  // at the start, the scale starts at 25 and the slider at 7.
  const int border = d_->hasTrough ? d_->borderWidth : 0;
  const QSize handle = effectiveHandleSize();
  const bool horizontal = d_->orientation == Qt::Horizontal;
  const int half = (horizontal ? handle.width() : handle.height()) / 2;
  int startDistance = half + border;
  int endDistance = half + border;
  if (d_->scalePosition != NoScale) {
    int hintStart = 0;
    int hintEnd = 0;
    scaleDraw()->getBorderDistHint(font(), hintStart, hintEnd);
    startDistance = std::max(startDistance, hintStart);
    endDistance = std::max(endDistance, hintEnd);
  }

  const QRect contents = contentsRect();
  QRect slider = contents;
  if (horizontal) {
    const int scaleStart = contents.left() + startDistance;
    const int scaleEnd = contents.right() - endDistance;
    slider.setLeft(scaleStart - half - border);
    slider.setRight(scaleEnd + half + border);
    const int thickness = handle.height() + 2 * border;
    double scaleY = 0;
    if (d_->scalePosition == TrailingScale) {
      // bottom() of a QRect is inclusive, hence the + 1: thickness 20 and a last row of 59 give
      // rows 40 .. 59, and with spacing 4 the scale stands at 36.
      slider.setTop(contents.bottom() - thickness + 1);
      slider.setHeight(thickness);
      scaleY = slider.top() - d_->spacing;
    } else {
      slider.setTop(contents.top());
      slider.setHeight(thickness);
      scaleY = slider.bottom() + 1 + d_->spacing;
    }
    scaleDraw()->move(scaleStart, scaleY);
    scaleDraw()->setLength(std::max(scaleEnd - scaleStart, 0));
  } else {
    const int scaleStart = contents.top() + startDistance;
    const int scaleEnd = contents.bottom() - endDistance;
    slider.setTop(scaleStart - half - border);
    slider.setBottom(scaleEnd + half + border);
    const int thickness = handle.width() + 2 * border;
    double scaleX = 0;
    if (d_->scalePosition == LeadingScale) {
      slider.setLeft(contents.left());
      slider.setWidth(thickness);
      scaleX = slider.right() + 1 + d_->spacing;
    } else {
      slider.setLeft(contents.right() - thickness + 1);
      slider.setWidth(thickness);
      scaleX = slider.left() - d_->spacing;
    }
    scaleDraw()->move(scaleX, scaleStart);
    scaleDraw()->setLength(std::max(scaleEnd - scaleStart, 0));
  }
  d_->sliderRect = slider;

  // resizeEvent passes false: the hint does not depend on the widget's size, and asking the
  // parent's layout again from within a resize could start another one.
  if (updateGeometry) {
    d_->sizeHintCache = QSize(-1, -1);
    QWidget::updateGeometry();
    update();
  }
}

QSize QwtRangeSlider::minimumSizeHint() const {
  if (!d_->sizeHintCache.isEmpty()) return d_->sizeHintCache;
  const QSize handle = effectiveHandleSize();
  const int border = d_->hasTrough ? d_->borderWidth : 0;
  const bool horizontal = d_->orientation == Qt::Horizontal;
  int length = 0;
  int scaleExtent = 0;
  if (d_->scalePosition != NoScale) {
    int hintStart = 0;
    int hintEnd = 0;
    scaleDraw()->getBorderDistHint(font(), hintStart, hintEnd);
    // Space the scale's end labels take beyond the border. Hints 10 and 14 with border 2 give 2 *
    // (14 - 2) = 24; a handle 32 long then adds the missing 8 to the length.
    const int scaleBorderDistance = 2 * (std::max(hintStart, hintEnd) - border);
    const int handleBorderDistance = horizontal ? handle.width() : handle.height();
    length = scaleDraw()->minLength(font());
    // The handle overlaps the scale's ends: room for what it needs beyond them.
    if (handleBorderDistance > scaleBorderDistance) {
      length += handleBorderDistance - scaleBorderDistance;
    }
    scaleExtent = d_->spacing + static_cast<int>(std::ceil(scaleDraw()->extent(font())));
  }
  length = std::max(length, kShortestLength);
  int width = 0;
  int height = 0;
  if (horizontal) {
    width = length;
    height = handle.height() + 2 * border + scaleExtent;
  } else {
    width = handle.width() + 2 * border + scaleExtent;
    height = length;
  }
  const QMargins margins = contentsMargins();
  d_->sizeHintCache =
      QSize(width + margins.left() + margins.right(), height + margins.top() + margins.bottom());
  return d_->sizeHintCache;
}

QSize QwtRangeSlider::sizeHint() const {
  return minimumSizeHint().expandedTo(QApplication::globalStrut());
}

QRect QwtRangeSlider::rangeBarRect() const {
  if (!isValid()) {
    currentBar_ = QRect();
    return currentBar_;
  }
  // Width 456 and a shortest bar of 56 leave room 400. Ratios 0.25 and 0.5 give left 100 and right
  // 200 + 56 = 256. Equal ratios still leave a bar to grab, and an upper ratio of 1 puts right()
  // at width, the limit mouseMoveEvent uses too.
  const int width = this->width();
  const int room = width - minimumBarWidth_;
  const int left = std::max(0, static_cast<int>(std::trunc(room * lower_)));
  const int right = std::min(width, static_cast<int>(std::trunc(room * upper_ + minimumBarWidth_)));
  currentBar_ = QRect(QPoint(left, 0), QPoint(right, height() - 1));
  return currentBar_;
}

QwtRangeSlider::Labels QwtRangeSlider::labels() const { return labelsFor(rangeBarRect()); }

QwtRangeSlider::Labels QwtRangeSlider::labelsFor(const QRect& bar) const {
  const double range = upperBound() - lowerBound();
  const int low = static_cast<int>(std::trunc(range * lower_ + 0.5));
  int high = static_cast<int>(std::trunc(range * upper_ + 0.5));
  if (high == low) high = low + 1;
  const QFontMetrics metrics(font());
  Labels labels;
  labels.lowText = QString("%1").arg(low);
  labels.highText = QString("%1").arg(high);
  labels.baseline = metrics.ascent() + (height() - metrics.ascent() - metrics.descent()) / 2;
  const int lowWidth = metrics.horizontalAdvance(labels.lowText);
  const int highWidth = metrics.horizontalAdvance(labels.highText);
  // Outside the bar while there is room beside it, else inside, clear of the grip.
  labels.lowX = lowWidth + 4 < bar.left() ? bar.left() - lowWidth - 4 : bar.left() + kGripWidth + 4;
  // With width 456 and a text 20 wide, a bar ending at 256 leaves 200 free and the text starts at
  // 260. One ending at 440 leaves 16, less than 24, so the text moves inside to 440 - 20 - 18 - 4
  // = 398.
  labels.highX = highWidth + 4 < width() - bar.right() ? bar.right() + 4
                                                       : bar.right() - highWidth - kGripWidth - 4;
  return labels;
}

void QwtRangeSlider::emitRange() {
  const double range = upperBound() - lowerBound();
  const int low = static_cast<int>(std::trunc(range * lower_ + 0.5));
  int high = static_cast<int>(std::trunc(range * upper_ + 0.5));
  if (high == low) high = low + 1;
  emit rangechanged(low, high);
}

// The base class asks this on a press. A hit on the bar counts, wherever value() stands on the
// scale.
bool QwtRangeSlider::isScrollPosition(const QPoint& pos) const {
  if (!rangeBarRect().contains(pos)) return false;
  const int along = d_->orientation == Qt::Horizontal ? pos.x() : pos.y();
  d_->mouseOffset = along - transform(value());
  return true;
}

double QwtRangeSlider::scrolledTo(const QPoint& pos) const {
  int along = d_->orientation == Qt::Horizontal ? pos.x() : pos.y();
  along -= d_->mouseOffset;
  int first = transform(lowerBound());
  int last = transform(upperBound());
  // The upper bound may lie at the smaller pixel, as on a vertical scale, and std::clamp needs its
  // ends in order.
  if (first > last) std::swap(first, last);
  return scaleMap().invTransform(std::clamp(along, first, last));
}

void QwtRangeSlider::scaleChange() {
  QwtAbstractSlider::scaleChange();
  // New bounds can change the width of the scale's labels, and with it the distances in
  // layoutSlider.
  if (testAttribute(Qt::WA_WState_Polished)) layoutSlider(true);
}

void QwtRangeSlider::mousePressEvent(QMouseEvent* event) {
  if (isReadOnly()) {
    event->ignore();
    return;
  }
  pressed_ = true;
  pressPoint_ = event->pos();
  // Moves are measured from the bar and point at the press, not from the previous move, so
  // rounding does not add up during a drag.
  barAtPress_ = rangeBarRect();
  QwtAbstractSlider::mousePressEvent(event);
}

void QwtRangeSlider::mouseReleaseEvent(QMouseEvent* event) {
  pressed_ = false;
  QwtAbstractSlider::mouseReleaseEvent(event);
}

// The base class is not called: the drag changes the ratios and leaves value() alone.
void QwtRangeSlider::mouseMoveEvent(QMouseEvent* event) {
  if (!pressed_) return;
  const int width = this->width();
  const int dx = event->pos().x() - pressPoint_.x();
  const int b1 = barAtPress_.left();
  const int b2 = barAtPress_.right();
  // Below 18 this is the left grip; a press left of the bar gives a negative number and counts as
  // that grip too. On a bar 100 .. 256 the right grip starts at 140, and a press further right
  // belongs to it.
  const int grab = pressPoint_.x() - b1;
  int x1 = b1 + dx;
  int x2 = b2 + dx;
  if (grab < kGripWidth) {
    x1 = std::max(0, b1 + dx);
    x2 = b2;
    // The far end stays put, so a bar pulled too short pushes its moving end back: end 256 and a
    // start dragged to 230 give a start of 200.
    if (x2 - x1 + 1 < minimumBarWidth_) x1 = x2 - minimumBarWidth_;
  } else if (grab > (b2 - b1) - (kGripWidth - 1)) {
    x1 = b1;
    x2 = std::min(width, b2 + dx);
    if (x2 - x1 + 1 < minimumBarWidth_) x2 = x1 + minimumBarWidth_;
  } else if (b1 + dx < 0) {
    x1 = 0;
    x2 = b2 - b1 + 1;
  } else if (b2 + dx > width) {
    x2 = width;
    x1 = width - (b2 - b1) - 1;
  }
  currentBar_ = QRect(QPoint(x1, 0), QPoint(x2, barAtPress_.bottom()));
  // Holding the shortest width can push an end out of the widget; the ratios then stay as they
  // were.
  if (x1 < 0 || x2 > width) return;
  // A slider no wider than its shortest bar has no room to choose from.
  const int room = width - minimumBarWidth_;
  if (room <= 0) return;
  // Inverse of rangeBarRect: with room 400, x1 = 100 and x2 = 256 give 0.25 and 0.5.
  double lower = double(x1) / room;
  double upper = double(x2 - minimumBarWidth_) / room;
  // A bar of exactly 56 columns, 100 .. 155, gives 0.25 and 0.2475, so the two are exchanged to
  // keep lower <= upper.
  if (lower > upper) std::swap(lower, upper);
  lower_ = std::max(lower, 0.0);
  upper_ = std::min(upper, 1.0);
  rememberedLower_ = lower_;
  rememberedUpper_ = upper_;
  selectionState_ = 1;
  sliderChange();
  emitRange();
}

// selectionState_ 0 stands for the whole scale, 1 for a chosen stretch; the remembered pair starts
// as 0 and 1. QWidget's own handler would treat the event as another press; it is not called, so
// the second click starts no drag.
void QwtRangeSlider::mouseDoubleClickEvent(QMouseEvent*) {
  if (selectionState_ == 0) {
    lower_ = rememberedLower_;
    upper_ = rememberedUpper_;
    selectionState_ = 1;
  } else {
    rememberedLower_ = lower_;
    rememberedUpper_ = upper_;
    lower_ = 0.0;
    upper_ = 1.0;
    selectionState_ = 0;
  }
  sliderChange();
  emitRange();
}

void QwtRangeSlider::paintEvent(QPaintEvent* event) {
  QPainter painter(this);
  painter.setClipRegion(event->region());
  QStyleOption option;
  option.initFrom(this);
  // Lets a style sheet paint its background, which a custom paintEvent has to ask for itself.
  style()->drawPrimitive(QStyle::PE_Widget, &option, &painter, this);
  if (d_->scalePosition != NoScale && !d_->sliderRect.contains(event->rect())) {
    scaleDraw()->draw(&painter, palette());
  }
  drawSlider(&painter, d_->sliderRect);
  if (hasFocus()) {
    QStyleOptionFocusRect focus;
    focus.initFrom(this);
    focus.rect = d_->sliderRect;
    style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, &painter, this);
  }
}

void QwtRangeSlider::drawSlider(QPainter* painter, const QRect& sliderRect) const {
  QRect inner = sliderRect;
  if (d_->hasTrough) {
    const int border = d_->borderWidth;
    inner = sliderRect.adjusted(border, border, -border, -border);
    painter->fillRect(inner, QColor(40, 43, 50));
    qDrawShadePanel(painter, sliderRect, palette(), true, border, nullptr);
  }
  if (d_->hasGroove) {
    const QSize handle = effectiveHandleSize();
    const bool horizontal = d_->orientation == Qt::Horizontal;
    const int half = (horizontal ? handle.width() : handle.height()) / 2;
    // Half of a handle 32 long is 16, so the groove is 2 * 12 = 24 shorter than the inside.
    // Across, it is 4 thick in an even space and 5 in an odd one, so that it centres exactly.
    const int inset = 2 * std::max(1, half - 4);
    QRect groove;
    if (horizontal) {
      const int across = 4 + inner.height() % 2;
      groove = QRect(0, 0, inner.width() - inset, across);
    } else {
      const int across = 4 + inner.width() % 2;
      groove = QRect(0, 0, across, inner.height() - inset);
    }
    groove.moveCenter(inner.center());
    qDrawShadePanel(painter, groove, palette(), true, 1, &palette().brush(QPalette::Dark));
  }
  // Drawn last, as the bar spans the full height and has to cover trough, groove and scale.
  if (isValid()) drawHandle(painter, rangeBarRect(), transform(value()));
}

// The position of value() arrives unnamed and unused; the bar stands where the ratios put it.
void QwtRangeSlider::drawHandle(QPainter* painter, const QRect& bar, int) const {
  const int h = bar.height();
  const QPalette shade(QColor(94, 102, 103));
  painter->save();
  qDrawShadePanel(painter, bar.left(), 0, bar.width(), h, shade, false, 1,
                  &palette().brush(QPalette::Button));
  qDrawShadeLine(painter, bar.left() + kGripWidth, 1, bar.left() + kGripWidth, bar.bottom() + 1,
                 shade, true, 1, 0);
  qDrawShadeLine(painter, bar.right() - kGripWidth, 1, bar.right() - kGripWidth, bar.bottom() + 1,
                 shade, true, 1, 0);
  painter->restore();

  const QPixmap tip(QStringLiteral(":/pic/resources/pic/scrollTip.png"));
  painter->drawPixmap(QRect(QPoint(bar.left() + 5, h / 2 - 5), QPoint(bar.left() + 13, h / 2 + 4)),
                      tip);
  painter->drawPixmap(
      QRect(QPoint(bar.right() - 13, h / 2 - 5), QPoint(bar.right() - 5, h / 2 + 4)), tip);
  const int thumbLeft = bar.left() + bar.width() / 2 - 7;
  painter->drawPixmap(QRect(QPoint(thumbLeft, h / 2 - 8), QPoint(thumbLeft + 13, h / 2 + 7)),
                      QPixmap(QStringLiteral(":/pic/resources/pic/thumb.png")));

  const Labels text = labelsFor(bar);
  painter->drawText(QPoint(text.lowX, text.baseline), text.lowText);
  painter->drawText(QPoint(text.highX, text.baseline), text.highText);
}

void QwtRangeSlider::resizeEvent(QResizeEvent* event) {
  QwtAbstractSlider::resizeEvent(event);
  layoutSlider(false);
}

void QwtRangeSlider::changeEvent(QEvent* event) {
  const QEvent::Type type = event->type();
  // A new font or style can change the space the scale's labels need, and with it both the layout
  // and the cached size hint.
  if ((type == QEvent::StyleChange || type == QEvent::FontChange) &&
      testAttribute(Qt::WA_WState_Polished)) {
    layoutSlider(true);
  }
  QwtAbstractSlider::changeEvent(event);
}
