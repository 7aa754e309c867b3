/*
 * Asks for one password and leaves it in the password member when accepted. The button that
 * accepts is enabled only while the field holds text, so the user cannot apply an empty password.
 * The caller has to read the member before it deletes the dialog.
 */
#include "tools/ssid_password_dlg.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

SSIDPasswordDlg::SSIDPasswordDlg(QWidget* parent) : QDialog(parent) {
  setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
  setObjectName("SSIDPasswordDlg");
  setFixedSize(326, 131);
  setWindowTitle(tr("Password"));

  label_ = new QLabel(tr("Password:"), this);
  label_->setObjectName("label");
  label_->setGeometry(9, 26, 126, 16);
  label_->setAlignment(Qt::AlignCenter);

  lineEdit_ = new QLineEdit(this);
  lineEdit_->setObjectName("lineEdit");
  lineEdit_->setGeometry(141, 26, 151, 20);
  lineEdit_->setEchoMode(QLineEdit::Password);

  checkBox_ = new QCheckBox(tr("Display password"), this);
  checkBox_->setObjectName("checkBox");
  checkBox_->setGeometry(140, 60, 171, 16);

  cancel_ = new QPushButton(tr("Cancel"), this);
  cancel_->setObjectName("pushButton_cancel");
  cancel_->setGeometry(133, 91, 75, 23);
  cancel_->setAutoDefault(false);

  connect_ = new QPushButton(tr("Apply"), this);
  connect_->setObjectName("pushButton_connect");
  connect_->setGeometry(220, 90, 75, 23);
  connect_->setAutoDefault(false);
  connect_->setDefault(true);
  // Matches the empty field: textChanged is not sent until the text changes.
  connect_->setEnabled(false);

  QMetaObject::connectSlotsByName(this);
  // Connected by hand because the slot's name does not follow the pattern that connectSlotsByName
  // looks for.
  connect(lineEdit_, &QLineEdit::textChanged, this, &SSIDPasswordDlg::onedittextChanged);
}

void SSIDPasswordDlg::on_pushButton_connect_clicked() {
  password = lineEdit_->text();
  // The dialog keeps no other copy of the password than the member the caller takes.
  lineEdit_->clear();
  accept();
}

// Closing a visible QDialog rejects it, so a modal run returns Rejected.
void SSIDPasswordDlg::on_pushButton_cancel_clicked() { close(); }

void SSIDPasswordDlg::on_checkBox_clicked(bool ticked) {
  lineEdit_->setEchoMode(ticked ? QLineEdit::Normal : QLineEdit::Password);
}

void SSIDPasswordDlg::onedittextChanged() { connect_->setEnabled(!lineEdit_->text().isEmpty()); }
