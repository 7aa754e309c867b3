// The application's tool bar class for the scene and capture tool bars; its own class name lets
// style sheets address them.
#pragma once

#include <QToolBar>

class QToolBarEx : public QToolBar {
  Q_OBJECT

 public:
  QToolBarEx(const QString& title, QWidget* parent = nullptr);
};
