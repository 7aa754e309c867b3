// The contact strip: one band over a window of frames (minBound .. maxBound) of a recording, each
// frame its share of the width, dark where the point is in contact and lighter where it is not,
// with a marker line on the current frame. The left button moves the current frame; a right-button
// drag selects frames and its release opens a menu that forces contact, forces no contact, returns
// to the solver's decision or recomputes frames. The strip knows nothing of actors or the solver:
// it draws, follows the mouse and emits. GUI thread only.
#pragma once

#include <QColor>
#include <QRect>
#include <QVector>
#include <QWidget>

#include <algorithm>

class QMenu;
class QAction;

class PixelSlider : public QWidget {
  Q_OBJECT
  Q_PROPERTY(long value READ value WRITE setValue)

 public:
  explicit PixelSlider(QWidget* parent = nullptr);

  long value() const { return value_; }
  int minValue() const { return minValue_; }
  int maxValue() const { return maxValue_; }
  int minBound() const { return minBound_; }
  int maxBound() const { return maxBound_; }
  double pixelsPerFrame() const { return pixelsPerFrame_; }
  bool isUsed() const { return used_; }
  bool isEditable() const { return editable_; }
  bool isSmoothFactorEnabled() const { return smoothFactorEnabled_; }
  bool isSelectionShown() const { return selectionShown_; }
  int selectionAnchor() const { return selectionAnchor_; }
  int selectionEnd() const { return selectionEnd_; }
  const QVector<bool>& frameInfo() const { return frameInfo_; }
  QMenu* contextMenu() const { return menu_; }

  // The frame under x, within the window; minBound while the window holds no frame.
  int frameAt(int x) const;
  // The frame that pixel column x of the contact band shows.
  int columnFrame(int x) const;
  // x of the marker line for the current frame.
  int markerX() const;
  // The 3-pixel area that is repainted when the marker leaves or reaches frame v.
  QRect markerArea(int frame) const;

  static const QColor kMarkerColor;
  static const QColor kInertColor;
  static const QColor kNoContactColor;
  static const QColor kContactColor;
  static const QColor kSelectionColor;

 signals:
  void valueChanged(long value);
  // A right-button drag reached a new frame: (anchor, frame).
  void valueChanged2(long begin, long end);
  // The menu closed: (anchor, end), not sorted.
  void menuAboutToHide(long begin, long end);
  // The smoothing warning stood in for the menu: (anchor, end), not sorted. The selection ended
  // without a menu, so whoever paused for it can resume.
  void selectionRefused(long begin, long end);
  void minMaxBoundChanged(long min, long max);
  void minMaxValueChanged(long min, long max);
  void contactActionClicked(long low, long high);
  void uncontactActionClicked(long low, long high);
  void defaultActionClicked(long low, long high);
  void recalcSelectedActionClicked(long low, long high);
  void recalcCurrentToEndActionClicked(long current);
  void recalcAllActionClicked();

 public slots:
  void retranslateUi();
  // Replaces the frames; does not repaint.
  void setPixmap(QVector<bool> frameInfo);
  // Back to the state after construction.
  void clearPixmap();
  void setUsed(bool used);
  void setUsed() { setUsed(true); }
  void setEditable(bool enable);
  void setEditable() { setEditable(true); }
  void setSmoothFactorEnabled(bool enable);
  void setSmoothFactorEnabled() { setSmoothFactorEnabled(true); }
  void setValue(long value);
  void setValuePrivate(long value);
  void setMinMaxValue(long minValue, long maxValue);
  void setMinMaxValuePrivate(long minValue, long maxValue);
  void setMinMaxBound(long minBound, long maxBound);
  void setMinMaxBoundPrivate(long minBound, long maxBound);

 protected:
  bool event(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  bool active() const { return used_ && editable_; }
  void updatePixelsPerFrame();
  void moveValue(long value, bool notify);
  void moveValueRange(int minValue, int maxValue, bool notify);
  void followLeftButton(int x);
  void onMenuAboutToHide();
  void showSmoothingWarning();
  int low() const { return std::min(selectionAnchor_, selectionEnd_); }
  int high() const { return std::max(selectionAnchor_, selectionEnd_); }

  int minValue_ = 0;
  int maxValue_ = 99;
  int minBound_ = 0;
  int maxBound_ = 99;
  int value_ = 0;
  QVector<bool> frameInfo_;
  double pixelsPerFrame_ = 0.0;
  bool used_ = false;
  bool editable_ = true;
  bool smoothFactorEnabled_ = false;
  bool selectionShown_ = false;
  int selectionAnchor_ = 0;
  int selectionEnd_ = 0;
  QMenu* menu_ = nullptr;
  QAction* contactAction_ = nullptr;
  QAction* uncontactAction_ = nullptr;
  QAction* defaultAction_ = nullptr;
  QAction* recalcSelectedAction_ = nullptr;
  QAction* recalcToEndAction_ = nullptr;
  QAction* recalcAllAction_ = nullptr;
};
