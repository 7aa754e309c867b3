// The widget a host gives the render window, with the slot the window's Escape signal reaches.
#pragma once

#include <QWidget>

class HostWidget : public QWidget {
  Q_OBJECT

 public:
  using QWidget::QWidget;
  int exits = 0;

 public slots:
  void ExitFullScreenState() { ++exits; }
};
