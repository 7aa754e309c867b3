// The hint shown near the top of the screen while the main window is in full screen.
#pragma once

#include <QLabel>

class FloatLabel : public QLabel {
  Q_OBJECT

 public:
  explicit FloatLabel(QWidget* parent);

 public slots:
  void retranslateUi();
};
