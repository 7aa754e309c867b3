// "Password": asks for the password of a secured Wi-Fi router picked in the router list. Apply is
// enabled while the field holds text; "Display password" shows it as typed. The caller reads
// `password` after an accepted run and clears it once handed on. GUI thread only.
#pragma once

#include <QDialog>
#include <QString>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

class SSIDPasswordDlg : public QDialog {
  Q_OBJECT

 public:
  explicit SSIDPasswordDlg(QWidget* parent = nullptr);

  // Empty until Apply.
  QString password;

  QLineEdit* lineEdit() const { return lineEdit_; }
  QCheckBox* checkBox() const { return checkBox_; }
  QPushButton* applyButton() const { return connect_; }
  QPushButton* cancelButton() const { return cancel_; }

 private slots:
  void on_pushButton_connect_clicked();
  void on_pushButton_cancel_clicked();
  void on_checkBox_clicked(bool ticked);
  void onedittextChanged();

 private:
  QLabel* label_ = nullptr;
  QLineEdit* lineEdit_ = nullptr;
  QCheckBox* checkBox_ = nullptr;
  QPushButton* cancel_ = nullptr;
  QPushButton* connect_ = nullptr;
};
