/*
 * Shows a fixed-size welcome window whose check box mirrors a stored flag: the constructor reads
 * the flag and the destructor writes it back, however the window was closed.
 */
#include "host/welcome_dialog.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include "tlbase/vt_settings.h"

namespace {

const char kEnableWelcomeShow[] = "TELLUR_PRO_UILayout/EnableWelcomeShow";

}  // namespace

WelcomeDialog::WelcomeDialog(QWidget* parent) : QDialog(parent) {
  setObjectName("WelcomeDialog");
  setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
  setWindowTitle(tr("Welcome"));
  setFixedSize(708, 468);

  auto* column = new QVBoxLayout(this);
  column->addStretch();
  auto* row = new QHBoxLayout();
  row->addStretch();
  dontShowAgain_ = new QCheckBox(tr("Don't show this again"), this);
  dontShowAgain_->setObjectName("checkBox");
  VTSettings* settings = VTSettings::application();
  // The setting says show and the box says don't show, so the value is negated here and again on
  // saving; the default of true leaves the box clear.
  dontShowAgain_->setChecked(settings && !settings->boolValue(kEnableWelcomeShow, true));
  row->addWidget(dontShowAgain_);
  auto* close = new QPushButton(tr("Close"), this);
  close->setObjectName("pushButton");
  row->addWidget(close);
  column->addLayout(row);
  // Matches the object name pushButton to on_pushButton_clicked, so it must follow setObjectName.
  QMetaObject::connectSlotsByName(this);
}

WelcomeDialog::~WelcomeDialog() {
  if (VTSettings* settings = VTSettings::application()) {
    settings->setValue(kEnableWelcomeShow, !dontShowAgain_->isChecked());
  }
}

void WelcomeDialog::on_pushButton_clicked() { accept(); }
