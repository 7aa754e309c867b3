// "Finish": once the hub has taken the router and this computer's address, tells the user to power
// the hub on its own. GUI thread only.
#pragma once

#include <QDialog>

class QLabel;
class QPushButton;

class SSIDConfirmDialog : public QDialog {
  Q_OBJECT

 public:
  explicit SSIDConfirmDialog(QWidget* parent = nullptr);

  QLabel* infoLabel() const { return info_; }
  QPushButton* finishButton() const { return finish_; }

 private slots:
  void on_pushButton_clicked();

 private:
  QLabel* picture_ = nullptr;
  QLabel* info_ = nullptr;
  QPushButton* finish_ = nullptr;
};
