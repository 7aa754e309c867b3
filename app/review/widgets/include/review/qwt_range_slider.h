// The play-range slider: a Qwt slider whose layout, properties, scale, trough and groove follow
// QwtSlider (Qwt 6.1), carrying a selected part of its scale as two ratios (0 .. 1). The selection
// is drawn as a bar over the whole widget with a grip at each end and its first and last frame as
// labels; the user drags the bar, or stretches it at a grip, and a double click switches between
// the whole scale and the last selection. Every change by the mouse is told as rangechanged(low,
// high) in frames of the scale. GUI thread only.
#pragma once

#include <qwt_abstract_slider.h>

#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>

#include <memory>

class QwtScaleDraw;

class QwtRangeSlider : public QwtAbstractSlider {
  Q_OBJECT
  Q_PROPERTY(Qt::Orientation orientation READ orientation WRITE setOrientation)
  Q_PROPERTY(ScalePosition scalePosition READ scalePosition WRITE setScalePosition)
  Q_PROPERTY(bool trough READ hasTrough WRITE setTrough)
  Q_PROPERTY(bool groove READ hasGroove WRITE setGroove)
  Q_PROPERTY(QSize handleSize READ handleSize WRITE setHandleSize)
  Q_PROPERTY(int borderWidth READ borderWidth WRITE setBorderWidth)
  Q_PROPERTY(int spacing READ spacing WRITE setSpacing)

 public:
  enum ScalePosition { NoScale = 0, LeadingScale = 1, TrailingScale = 2 };
  Q_ENUM(ScalePosition)

  // Where the two frame labels of the bar stand (x of their left edge) and what they read.
  struct Labels {
    QString lowText;
    QString highText;
    int lowX = 0;
    int highX = 0;
    int baseline = 0;
  };

  // The slider starts vertical.
  explicit QwtRangeSlider(QWidget* parent = nullptr);
  ~QwtRangeSlider() override;

  void setOrientation(Qt::Orientation orientation);
  Qt::Orientation orientation() const;
  void setScalePosition(ScalePosition position);
  ScalePosition scalePosition() const;
  void setTrough(bool on);
  bool hasTrough() const;
  void setGroove(bool on);
  bool hasGroove() const;
  // An empty size means automatic: 32 x 16, turned for no trough and again for vertical.
  void setHandleSize(const QSize& size);
  QSize handleSize() const;
  // A negative width becomes 0.
  void setBorderWidth(int width);
  int borderWidth() const;
  // A spacing below 1 becomes 0.
  void setSpacing(int spacing);
  int spacing() const;

  // The selection as shares of the scale, set by the owner without a signal or a repaint.
  void setSelection(double lower, double upper);
  double lowerRatio() const { return lower_; }
  double upperRatio() const { return upper_; }
  int selectionState() const { return selectionState_; }
  int minimumBarWidth() const { return minimumBarWidth_; }

  // The bar over the whole height for the current selection; empty while the slider is not valid.
  QRect rangeBarRect() const;
  // The rectangle of the slider (trough) inside the widget, as the last layout made it.
  QRect sliderRect() const;
  // The labels as drawHandle places them for the current selection and font.
  Labels labels() const;

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 signals:
  void rangechanged(int low, int high);

 protected:
  virtual void drawSlider(QPainter* painter, const QRect& sliderRect) const;
  virtual void drawHandle(QPainter* painter, const QRect& barRect, int position) const;

  bool isScrollPosition(const QPoint& pos) const override;
  double scrolledTo(const QPoint& pos) const override;
  void scaleChange() override;

  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  struct PrivateData;

  void initSlider(Qt::Orientation orientation);
  void layoutSlider(bool updateGeometry);
  QwtScaleDraw* scaleDraw() const;
  QSize effectiveHandleSize() const;
  Labels labelsFor(const QRect& bar) const;
  // Frames of the scale for the current ratios; high is at least low + 1.
  void emitRange();

  mutable QRect currentBar_;  // the bar as last computed
  std::unique_ptr<PrivateData> d_;
  double lower_ = 0.0;
  double upper_ = 1.0;
  double rememberedLower_ = 0.0;
  double rememberedUpper_ = 1.0;
  int minimumBarWidth_ = 56;
  bool pressed_ = false;
  QPoint pressPoint_;
  QRect barAtPress_;
  int selectionState_ = 0;
};
