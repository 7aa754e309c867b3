// "Manual input": asks for an SSID and a password typed by the user, for the hub's Wi-Fi set-up.
// OK with an empty SSID shows "Please input SSID name" and keeps the dialog open. The caller reads
// `ssid` and `password` after an accepted run and clears the password once handed on. GUI thread
// only.
#pragma once

#include <QDialog>
#include <QString>

class QCheckBox;
class QLineEdit;
class QMessageBox;
class QPushButton;

class otherssidlg : public QDialog {
  Q_OBJECT

 public:
  explicit otherssidlg(QWidget* parent = nullptr);

  // Closes the "Please input SSID name" box when it is on screen.
  void CloseMessage();

  QLineEdit* ssidLineEdit() const { return ssidEdit_; }
  QLineEdit* passwordLineEdit() const { return passwordEdit_; }
  QCheckBox* checkBox() const { return checkBox_; }
  QPushButton* okButton() const { return ok_; }
  QPushButton* cancelButton() const { return cancel_; }
  QMessageBox* messageBox() const { return message_; }

  QString ssid;
  QString password;

 private slots:
  void on_pushButton_ok_clicked();
  void on_pushButton_2_clicked();
  void on_checkBox_clicked(bool ticked);

 private:
  QLineEdit* ssidEdit_ = nullptr;
  QLineEdit* passwordEdit_ = nullptr;
  QCheckBox* checkBox_ = nullptr;
  QPushButton* cancel_ = nullptr;
  QPushButton* ok_ = nullptr;
  QMessageBox* message_ = nullptr;  // a child of the dialog
};
