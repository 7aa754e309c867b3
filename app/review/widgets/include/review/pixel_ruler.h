// The frame ruler: a horizontal scale, 28 pixels high, of the frames minBound .. maxBound with
// ticks and frame numbers on a gradient, and a handle picture on the current frame. The left mouse
// button moves the handle; a tool tip names the frame under the cursor. The bounds are a window on
// the frames: a value outside them slides the window along. Every setter has a Private twin that
// does the same silently, for owners that copy a value they already know. GUI thread only.
#pragma once

#include <QColor>
#include <QIcon>
#include <QPixmap>
#include <QRect>
#include <QWidget>

#include <vector>

class PixelRuler : public QWidget {
  Q_OBJECT

 public:
  // One tick of the scale; a major tick carries its frame number.
  struct Tick {
    int frame;
    bool major;
  };

  explicit PixelRuler(QWidget* parent = nullptr);

  int value() const { return value_; }
  int minBound() const { return minBound_; }
  int maxBound() const { return maxBound_; }
  int handleWidth() const { return handleWidth_; }
  // As the last render left them (the render runs at every resize and bounds change).
  double pixelsPerFrame() const { return pixelsPerFrame_; }
  double labelWidth() const { return labelWidth_; }

  // x of a frame's centre: (v - minBound + 0.5) x pixels per frame + handle width / 2.
  double framePosition(int frame) const;
  // The handle's rectangle for a frame: from trunc(x) - handle width / 2, handle width wide, rows
  // 2 .. 21.
  QRect handleRect(int frame) const;
  // The frame under x, within the bounds; minBound while the window holds no frame.
  int frameAt(int x) const;
  // 1 while the label width covers less than a frame, else q = trunc(label width / pixels per
  // frame) rounded up to a multiple of 5; 0 while no frame can be drawn.
  int tickStep() const;
  // The ticks that the ruler draws for its bounds, in drawing order.
  std::vector<Tick> ticks() const;

  static int tickStepFor(double labelWidth, double pixelsPerFrame);
  static std::vector<Tick> ticksFor(int minBound, int maxBound, int step);

  QSize sizeHint() const override;

 signals:
  void valueChanged(long value);
  void minMaxBoundChanged(long minBound, long maxBound);

 public slots:
  void setValue(int value);
  void setValuePrivate(int value);
  void setMinMaxBound(long minBound, long maxBound);
  void setMinMaxBoundPrivate(long minBound, long maxBound);
  // Bounds 0 .. 99 and value 0, silently.
  void reset();

 protected:
  bool event(QEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void renderRuler(int width, int height);
  void moveValue(int value, bool notify);
  void moveBounds(int minBound, int maxBound, bool notify);
  // The old and new handle areas, repainted when the handle moves within the window.
  void repaintHandles(int oldValue, int newValue);
  void followCursor(int x);

  QPixmap ruler_;
  int value_ = 0;
  int minBound_ = 0;
  int maxBound_ = 99;
  QColor backgroundColor_{56, 77, 101, 255};
  QColor baselineColor_{Qt::white};
  QColor majorTickColor_{Qt::darkGray};
  QColor minorTickColor_{Qt::gray};
  QColor labelColor_{Qt::lightGray};
  int handleWidth_ = 13;
  int baselinePenWidth_ = 1;
  int majorTickPenWidth_ = 1;
  int minorTickPenWidth_ = 1;
  double pixelsPerFrame_ = 0.0;
  double labelWidth_ = 15.0;
  QIcon handleIcon_;
};
