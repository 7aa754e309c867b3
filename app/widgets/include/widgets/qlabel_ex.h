// A translucent label whose mouse presses, releases and moves go on to the widget below it, so that
// clicks and drags on a dock's title label reach the title bar.
#pragma once

#include <QLabel>

class QLabelEx : public QLabel {
  Q_OBJECT

 public:
  explicit QLabelEx(QWidget* parent = nullptr);

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
};
