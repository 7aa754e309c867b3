// The about box: the versions of the program and of the motion-solving library.
#pragma once

#include <QDialog>

class QLabel;

class VTAboutDialog : public QDialog {
  Q_OBJECT

 public:
  explicit VTAboutDialog(QWidget* parent = nullptr);

  QString versionText() const;

 private slots:
  void on_pushButton_clicked();

 private:
  QLabel* versionLabel_ = nullptr;
};
