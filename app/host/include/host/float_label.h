// The hint shown near the top of the screen while the main window is in full screen: how to leave
// it. It hides itself two seconds after it shows, and passes the keys it gets to the main window,
// so that Escape works even while the hint has the focus. GUI thread only.
#pragma once

#include <QLabel>

class FloatLabel : public QLabel {
  Q_OBJECT

 public:
  static constexpr int kShownMs = 2000;

  // A frameless, translucent tool window of the parent, centred 150 pixels below its top edge.
  explicit FloatLabel(QWidget* parent);

  // The running hide timer's id; 0 while none runs.
  int hideTimerId() const { return hideTimer_; }

 public slots:
  // Showing (re)starts the two seconds; hiding stops them.
  void setVisible(bool visible) override;
  // The text again, in the current language; the size follows it, the place stays.
  void retranslateUi();

 protected:
  bool event(QEvent* event) override;
  void timerEvent(QTimerEvent* event) override;

 private:
  int hideTimer_ = 0;
};
