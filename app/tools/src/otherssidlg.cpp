/*
 * Collects an SSID and a password typed by hand and hands them over in the ssid and password
 * members once the dialog is accepted. OK copies the fields first and checks the name afterwards;
 * without a name a reused message box is shown and the dialog stays open with its fields
 * untouched. The buttons and the check box are bound to their slots by object name.
 */
#include "tools/otherssidlg.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>

#include "tools_ui.h"

otherssidlg::otherssidlg(QWidget* parent) : QDialog(parent) {
  setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
  setObjectName("otherssidlg");
  resize(256, 160);
  setWindowTitle(tr("Manual input"));

  auto* ssidLabel = new QLabel(tr("SSID:"), this);
  ssidLabel->setObjectName("label");
  ssidLabel->setGeometry(20, 20, 51, 21);
  ssidEdit_ = new QLineEdit(this);
  ssidEdit_->setObjectName("ssidlineEdit");
  ssidEdit_->setGeometry(90, 20, 141, 20);

  auto* passwordLabel = new QLabel(tr("Password:"), this);
  passwordLabel->setGeometry(20, 60, 71, 21);
  passwordEdit_ = new QLineEdit(this);
  passwordEdit_->setObjectName("passwordlineedit");
  passwordEdit_->setGeometry(90, 60, 141, 20);
  passwordEdit_->setEchoMode(QLineEdit::Password);

  checkBox_ = new QCheckBox(tr("Display password"), this);
  checkBox_->setObjectName("checkBox");
  checkBox_->setGeometry(80, 90, 141, 16);
  checkBox_->setAcceptDrops(false);

  cancel_ = new QPushButton(tr("Cancel"), this);
  cancel_->setObjectName("pushButton_2");
  cancel_->setGeometry(20, 120, 75, 23);
  cancel_->setAutoDefault(false);

  ok_ = new QPushButton(tr("OK"), this);
  ok_->setObjectName("pushButton_ok");
  ok_->setGeometry(150, 120, 75, 23);
  ok_->setAutoDefault(false);
  // Enter presses OK even while Cancel has the focus, as Cancel is not autoDefault.
  ok_->setDefault(true);

  message_ = new QMessageBox(this);
  message_->setIcon(QMessageBox::Information);
  message_->setWindowTitle(tr("Information"));
  message_->setText(tr("Please input SSID name"));
  message_->setStandardButtons(QMessageBox::Ok);
  message_->setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);

  QMetaObject::connectSlotsByName(this);
}

// Lets a caller take the prompt down while its modal run is still open.
void otherssidlg::CloseMessage() {
  if (message_->isVisible()) message_->close();
}

void otherssidlg::on_pushButton_ok_clicked() {
  ssid = ssidEdit_->text();
  password = passwordEdit_->text();
  // Only a missing name is refused: a name of blanks passes, and so does an empty password.
  if (ssid.isEmpty()) {
    password.clear();
    tools::execToolsModal(*message_);
    return;
  }
  // The dialog keeps no other copy of the password than the member the caller takes.
  passwordEdit_->clear();
  accept();
}

void otherssidlg::on_pushButton_2_clicked() { reject(); }

void otherssidlg::on_checkBox_clicked(bool ticked) {
  passwordEdit_->setEchoMode(ticked ? QLineEdit::Normal : QLineEdit::Password);
}
