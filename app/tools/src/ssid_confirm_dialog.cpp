/*
 * Shows a closing instruction over a picture and ends as accepted when its button is pressed. It
 * takes no input; the slot is bound by the button's object name.
 */
#include "tools/ssid_confirm_dialog.h"

#include <QFont>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>

SSIDConfirmDialog::SSIDConfirmDialog(QWidget* parent) : QDialog(parent) {
  setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
  setObjectName("SSIDConfirmDialog");
  setFixedSize(468, 315);
  setWindowTitle(tr("Finish"));

  picture_ = new QLabel(this);
  picture_->setObjectName("label");
  picture_->setGeometry(9, 9, 450, 266);
  picture_->setPixmap(QPixmap(":/pic/resources/pic/wizard2.png"));

  info_ = new QLabel(this);
  info_->setObjectName("label_info");
  // The text lies on the picture: created later, it is stacked above it, and its area, 64 to 444
  // across and 173 to 244 down, stays within the picture's.
  info_->setGeometry(64, 173, 380, 71);
  QFont font = info_->font();
  font.setPointSize(14);
  info_->setFont(font);
  info_->setText(
      tr("Unplug the USB data cable and link your Hub with a USB\npower pack(5V/2A).You should "
         "hear a long beep in 20\nseconds which means th Hub is successfully linked with\nthe WiFi "
         "router."));

  finish_ = new QPushButton(tr("Finish"), this);
  finish_->setObjectName("pushButton");
  finish_->setGeometry(380, 280, 75, 23);

  QMetaObject::connectSlotsByName(this);
}

void SSIDConfirmDialog::on_pushButton_clicked() { accept(); }
