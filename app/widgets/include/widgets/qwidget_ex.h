// The container that modules give their panels as content. It is created without a parent whatever
// parent is passed (it gets one when placed into a dock widget or a layout), and its mouse press,
// release and move handlers do nothing, so those events stop here.
#pragma once

#include <QWidget>

class QWidgetEx : public QWidget {
  Q_OBJECT

 public:
  explicit QWidgetEx(QWidget* parent = nullptr);

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
};
