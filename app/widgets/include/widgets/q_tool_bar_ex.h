// The application's tool bar class for the scene and capture tool bars; its own class name lets
// style sheets address them.
#pragma once

#include <QToolBar>

class QToolBarEx : public QToolBar {
  Q_OBJECT

 public:
  QToolBarEx(const QString& title, QWidget* parent = nullptr);
};

// Appends a blank widget that takes the free room along the tool bar's orientation and none
// across it, so that the items after it move to the far end.
void addToolBarSpacer(QToolBar* toolBar);
