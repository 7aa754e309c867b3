/*
 * Shows one flag per frame as a two-coloured band over a window of frames, with a marker at the
 * current frame and, at times, a selected stretch. The left button moves the value; the right
 * button spans a selection from selectionAnchor_ to selectionEnd_, and its release opens the menu,
 * or refuses the selection while the smooth factor is enabled. Positions rest on pixelsPerFrame_,
 * so updatePixelsPerFrame must follow a change of width or bounds before painting or a mouse
 * look-up. The window minBound_ .. maxBound_ is kept apart from the range minValue_ .. maxValue_,
 * which replaces it when moveValueRange finds that it no longer fits.
 */
#include "review/pixel_slider.h"

#include <QHelpEvent>
#include <QImage>
#include <QMenu>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QToolTip>

#include <algorithm>
#include <cmath>

#include "tlsdk/tl_application.h"
#include "tlsdk/ui_manager.h"

namespace {

constexpr int kMinimumHeight = 3;
constexpr int kDragToolTipMs = 10000;
constexpr int kWarningBox = 2;

}  // namespace

const QColor PixelSlider::kMarkerColor(54, 135, 198);
const QColor PixelSlider::kInertColor(56, 77, 101);
const QColor PixelSlider::kNoContactColor(48, 52, 58);
const QColor PixelSlider::kContactColor(24, 26, 28);
const QColor PixelSlider::kSelectionColor(140, 186, 233);

// The actions are made without text and retranslateUi fills it in, so it must run after the last
// of them exists. The signals read the selection when an action fires; onMenuAboutToHide leaves
// both ends in place, so they are still there if the menu hides first.
PixelSlider::PixelSlider(QWidget* parent) : QWidget(parent), menu_(new QMenu(this)) {
  setMinimumHeight(kMinimumHeight);
  contactAction_ = menu_->addAction(QString());
  uncontactAction_ = menu_->addAction(QString());
  defaultAction_ = menu_->addAction(QString());
  menu_->addSeparator();
  recalcSelectedAction_ = menu_->addAction(QString());
  recalcToEndAction_ = menu_->addAction(QString());
  recalcAllAction_ = menu_->addAction(QString());
  retranslateUi();

  connect(menu_, &QMenu::aboutToHide, this, &PixelSlider::onMenuAboutToHide);
  connect(contactAction_, &QAction::triggered, this,
          [this] { emit contactActionClicked(low(), high()); });
  connect(uncontactAction_, &QAction::triggered, this,
          [this] { emit uncontactActionClicked(low(), high()); });
  connect(defaultAction_, &QAction::triggered, this,
          [this] { emit defaultActionClicked(low(), high()); });
  connect(recalcSelectedAction_, &QAction::triggered, this,
          [this] { emit recalcSelectedActionClicked(low(), high()); });
  // Starts from the frame where the drag ended, which after a drag to the left is the lower end.
  connect(recalcToEndAction_, &QAction::triggered, this,
          [this] { emit recalcCurrentToEndActionClicked(selectionEnd_); });
  connect(recalcAllAction_, &QAction::triggered, this, [this] { emit recalcAllActionClicked(); });
  updatePixelsPerFrame();
}

void PixelSlider::retranslateUi() {
  contactAction_->setText(tr("Contact"));
  uncontactAction_->setText(tr("Uncontact"));
  defaultAction_->setText(tr("Default"));
  recalcSelectedAction_->setText(tr("Recalculate the selected frames"));
  recalcToEndAction_->setText(tr("Recalculate from the current frame to the end"));
  recalcAllAction_->setText(tr("Recalculate all frames"));
}

// A window without frames (a recording of none) gets no share of the width: nothing divides by
// its length.
void PixelSlider::updatePixelsPerFrame() {
  const long long frames = static_cast<long long>(maxBound_) - minBound_ + 1;
  pixelsPerFrame_ = frames > 0 ? double(width()) / double(frames) : 0.0;
}

// A window 100 .. 199 over 800 pixels has 8 pixels a frame: x = 20 gives 102. x = 800, one past
// the last column, would give 200 and is clamped to 199.
int PixelSlider::frameAt(int x) const {
  if (maxBound_ < minBound_ || !(pixelsPerFrame_ > 0.0)) return minBound_;
  const double frame = std::trunc(x / pixelsPerFrame_) + minBound_;
  return static_cast<int>(std::clamp(frame, double(minBound_), double(maxBound_)));
}

// Maps a pixel column to a frame from the width itself. With 400 frames from 0 on 100 columns,
// columns 0, 1 and 2 show frames 0, 4 and 8, and the frames between are not drawn. The result is
// not clamped, so paintEvent checks it against frameInfo_.
int PixelSlider::columnFrame(int x) const {
  const long long frames = static_cast<long long>(maxBound_) - minBound_ + 1;
  if (frames <= 0 || width() <= 0) return minBound_;
  return static_cast<int>(std::trunc(double(x) * double(frames) / width() + minBound_));
}

int PixelSlider::markerX() const {
  return static_cast<int>(
      std::trunc((value_ - minBound_) * pixelsPerFrame_ + pixelsPerFrame_ * 0.5));
}

// Three columns around the middle of the frame: at 8 pixels a frame the third frame of the window
// has its middle at 20 and gives columns 19 to 21, enough for the marker and its antialiased
// edges.
QRect PixelSlider::markerArea(int frame) const {
  const int x = static_cast<int>(std::trunc((frame - minBound_ + 0.5) * pixelsPerFrame_ - 1.0));
  return QRect(QPoint(x, 0), QPoint(x + 2, height() - 1));
}

void PixelSlider::paintEvent(QPaintEvent* event) {
  QPainter painter(this);
  painter.setClipRegion(event->region());
  if (!active() || maxBound_ < minBound_) {
    painter.fillRect(rect().translated(0, 1), kInertColor);
    return;
  }
  if (!frameInfo_.isEmpty() && width() > 0) {
    // One look-up per pixel column, whatever the number of frames.
    QImage band(width(), 1, QImage::Format_ARGB32);
    auto* line = reinterpret_cast<QRgb*>(band.scanLine(0));
    const QRgb contact = kContactColor.rgba();
    const QRgb noContact = kNoContactColor.rgba();
    for (int x = 0; x < width(); ++x) {
      const int frame = columnFrame(x);
      // frameInfo_ is indexed by the frame number itself, not by its place in the window; frames
      // beyond its end are painted as no contact.
      const bool inContact = frame >= 0 && frame < frameInfo_.size() && frameInfo_[frame];
      line[x] = inContact ? contact : noContact;
    }
    painter.drawImage(QRect(QPoint(0, 1), QPoint(width() - 1, height() - 1)), band);
  }
  const int marker = markerX();
  const QRect bounds = event->region().boundingRect();
  if (marker >= bounds.left() && marker <= bounds.right()) {
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(kMarkerColor, 1, Qt::SolidLine));
    painter.drawLine(marker, 0, marker, height());
  }
  if (selectionShown_) {
    // The + 1 on the right takes in the whole last frame: frames 2 to 4 of a window from 0, at 8
    // pixels a frame, cover 16 to 40.
    const double left = (low() - minBound_) * pixelsPerFrame_;
    const double right = (high() - minBound_ + 1) * pixelsPerFrame_;
    painter.setPen(Qt::NoPen);
    painter.setBrush(kSelectionColor);
    painter.drawRect(QRectF(left, 1.0, right - left, height() - 1));
  }
}

void PixelSlider::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  updatePixelsPerFrame();
}

bool PixelSlider::event(QEvent* event) {
  if (event->type() != QEvent::ToolTip || !active()) return QWidget::event(event);
  auto* help = static_cast<QHelpEvent*>(event);
  QToolTip::showText(help->globalPos(), QString::number(frameAt(help->pos().x())), this);
  return true;
}

void PixelSlider::mousePressEvent(QMouseEvent* event) {
  if (!active()) return;
  if (event->button() == Qt::LeftButton) {
    // followLeftButton repaints just the marker strips, and nothing when the frame stays the same,
    // so removing the selection needs its own full update().
    if (selectionShown_) {
      selectionShown_ = false;
      update();
    }
    followLeftButton(event->pos().x());
  } else if (event->button() == Qt::RightButton) {
    selectionShown_ = true;
    selectionAnchor_ = selectionEnd_ = frameAt(event->pos().x());
    QToolTip::showText(event->globalPos(), QString::asprintf("[%d]", selectionAnchor_));
    update();
  }
}

void PixelSlider::mouseMoveEvent(QMouseEvent* event) {
  if (!active()) return;
  const int x = event->pos().x();
  if ((event->buttons() & Qt::LeftButton) && x >= 0 && x < width()) {
    followLeftButton(x);
    return;
  }
  // x = width() is let through here, as frameAt clamps it to the last frame.
  if (!(event->buttons() & Qt::RightButton) || x < 0 || x > width()) return;
  const int frame = frameAt(x);
  if (frame == selectionEnd_) return;
  selectionEnd_ = frame;
  // The value follows the drag without valueChanged; valueChanged2 carries the anchor and the
  // present end in the order of the drag, so the first may be the larger.
  value_ = frame;
  const QString tip = selectionAnchor_ != selectionEnd_
                          ? QString::asprintf("[%d,%d]", low(), high())
                          : QString::asprintf("[%d]", frame);
  QToolTip::showText(event->globalPos(), tip, this, QRect(), kDragToolTipMs);
  update();
  emit valueChanged2(selectionAnchor_, frame);
}

void PixelSlider::mouseReleaseEvent(QMouseEvent* event) {
  if (!active() || event->button() != Qt::RightButton) return;
  QToolTip::hideText();
  if (smoothFactorEnabled_) {
    selectionShown_ = false;
    showSmoothingWarning();
    // No menu closes after the warning: the selection ends here.
    emit selectionRefused(selectionAnchor_, selectionEnd_);
  } else {
    // exec blocks until the menu closes; onMenuAboutToHide has by then taken the selection off the
    // display.
    menu_->exec(event->globalPos());
  }
  update();
}

void PixelSlider::showSmoothingWarning() {
  tlsdk::TLApplication* app = tlsdk::TLApplication::instance();
  tlsdk::TLUIManager* ui = app != nullptr ? app->uiManager() : nullptr;
  if (ui == nullptr) return;
  ui->showMessageBox(tr("Contact Editing is unavailable because smooth factor is enabled."),
                     kWarningBox, this);
}

void PixelSlider::onMenuAboutToHide() {
  selectionShown_ = false;
  update();
  emit menuAboutToHide(selectionAnchor_, selectionEnd_);
}

// frameAt keeps the result in the window, so the scale stays the same and repainting the old and
// the new strip is enough. Moves within one frame send no signal.
void PixelSlider::followLeftButton(int x) {
  const int frame = frameAt(x);
  if (frame == value_) return;
  update(markerArea(value_));
  update(markerArea(frame));
  value_ = frame;
  emit valueChanged(value_);
}

void PixelSlider::setPixmap(QVector<bool> frameInfo) { frameInfo_ = std::move(frameInfo); }

// Sends no signal. The bounds are set before updatePixelsPerFrame, which reads them.
void PixelSlider::clearPixmap() {
  used_ = false;
  editable_ = true;
  selectionShown_ = false;
  smoothFactorEnabled_ = false;
  frameInfo_.clear();
  minValue_ = 0;
  maxValue_ = 99;
  minBound_ = 0;
  maxBound_ = 99;
  updatePixelsPerFrame();
  value_ = 0;
  selectionAnchor_ = 0;
  selectionEnd_ = 0;
  update();
}

void PixelSlider::setUsed(bool used) {
  const bool turnsOn = used && !used_;
  used_ = used;
  if (turnsOn) update();
}

void PixelSlider::setEditable(bool enable) {
  const bool turnsOn = enable && !editable_;
  editable_ = enable;
  if (turnsOn) update();
}

void PixelSlider::setSmoothFactorEnabled(bool enable) { smoothFactorEnabled_ = enable; }

void PixelSlider::setValue(long value) { moveValue(value, true); }

void PixelSlider::setValuePrivate(long value) { moveValue(value, false); }

// A value outside shifts the window and keeps its length: from 0 .. 49, value 60 gives 11 .. 60.
// The fields are settled before the first signal, so a slot sees the new window and value
// together. The range minValue_ .. maxValue_ is not consulted.
void PixelSlider::moveValue(long value, bool notify) {
  const int frame = static_cast<int>(value);
  if (frame == value_) return;
  const int length = maxBound_ - minBound_;
  if (frame < minBound_ || frame > maxBound_) {
    // The window keeps its length and ends at the new frame.
    if (frame < minBound_) {
      minBound_ = frame;
      maxBound_ = frame + length;
    } else {
      maxBound_ = frame;
      minBound_ = frame - length;
    }
    updatePixelsPerFrame();
    value_ = frame;
    update();
    if (notify) emit minMaxBoundChanged(minBound_, maxBound_);
  } else {
    update(markerArea(value_));
    update(markerArea(frame));
    value_ = frame;
  }
  if (notify) emit valueChanged(frame);
}

void PixelSlider::setMinMaxBound(long minBound, long maxBound) {
  if (minBound == minBound_ && maxBound == maxBound_) return;
  minBound_ = static_cast<int>(minBound);
  maxBound_ = static_cast<int>(maxBound);
  updatePixelsPerFrame();
  emit minMaxBoundChanged(minBound_, maxBound_);
  // std::clamp needs its lower end not above its upper; for an empty window 0 .. -1 the upper end
  // becomes 0, and so does the value.
  const int clamped = std::clamp(value_, minBound_, std::max(minBound_, maxBound_));
  if (clamped != value_) {
    value_ = clamped;
    emit valueChanged(value_);
  }
  update();
}

void PixelSlider::setMinMaxBoundPrivate(long minBound, long maxBound) {
  // Refusing reversed bounds keeps the std::clamp below valid. The new window is signalled from
  // here, but a value moved by that clamp is not.
  if (minBound > maxBound) return;
  if (minBound < minValue_ && maxBound > maxValue_) return;
  if (minBound == minBound_ && maxBound == maxBound_) return;
  minBound_ = static_cast<int>(minBound);
  maxBound_ = static_cast<int>(maxBound);
  updatePixelsPerFrame();
  emit minMaxBoundChanged(minBound_, maxBound_);
  value_ = std::clamp(value_, minBound_, maxBound_);
  update();
}

void PixelSlider::setMinMaxValue(long minValue, long maxValue) {
  moveValueRange(static_cast<int>(minValue), static_cast<int>(maxValue), true);
}

void PixelSlider::setMinMaxValuePrivate(long minValue, long maxValue) {
  moveValueRange(static_cast<int>(minValue), static_cast<int>(maxValue), false);
}

void PixelSlider::moveValueRange(int minValue, int maxValue, bool notify) {
  if (minValue == minValue_ && maxValue == maxValue_) return;
  minValue_ = minValue;
  maxValue_ = maxValue;
  if (notify) emit minMaxValueChanged(minValue, maxValue);
  // A window that still fits keeps its place and needs no repaint. Otherwise it becomes the whole
  // range: window 20 .. 60 with a new range 0 .. 49 turns into 0 .. 49, and a value of 55 drops to
  // 49.
  if (minBound_ >= minValue_ && maxBound_ <= maxValue_) return;
  minBound_ = minValue_;
  maxBound_ = maxValue_;
  updatePixelsPerFrame();
  if (notify) emit minMaxBoundChanged(minBound_, maxBound_);
  // An empty range (0 .. -1) leaves the value at its lower end.
  const int clamped = std::clamp(value_, minBound_, std::max(minBound_, maxBound_));
  if (clamped != value_) {
    value_ = clamped;
    if (notify) emit valueChanged(value_);
  }
  update();
}
