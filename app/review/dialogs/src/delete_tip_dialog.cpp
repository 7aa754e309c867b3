/*
 * Builds the confirmation dialog and ties its Cancel button to the count-down of TimerDialog,
 * whose tick callback relabels the button and finally rejects the dialog.
 */
#include "review/delete_tip_dialog.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

DeleteTipDialog::DeleteTipDialog(QWidget* parent)
    : TimerDialog(parent),
      icon_(new QLabel(this)),
      text_(new QLabel(QStringLiteral("<p align='center'>warnings</p>"), this)),
      dontShowAgain_(new QCheckBox(tr("Don't show this again."), this)),
      confirm_(new QPushButton(tr("Confirm"), this)),
      cancel_(new QPushButton(tr("Cancel(15)"), this)) {
  icon_->setPixmap(QPixmap(QStringLiteral(":/warning_mark.png")));
  text_->setWordWrap(true);

  auto* top = new QHBoxLayout;
  top->addWidget(icon_);
  top->addWidget(text_, 1);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(confirm_);
  buttons->addWidget(cancel_);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top);
  layout->addWidget(dontShowAgain_);
  layout->addLayout(buttons);
  // Measured while the label still reads "Cancel(15)", so the button does not shrink when the
  // count drops to one digit; Confirm gets the same minimum.
  const QSize buttonSize = cancel_->sizeHint();
  confirm_->setMinimumSize(buttonSize);
  cancel_->setMinimumSize(buttonSize);

  setTickCallback([this](int count) {
    cancel_->setText(tr("Cancel(%1)").arg(count));
    // Ends the modal loop with the same result as a click on Cancel.
    if (count == 0) done(QDialog::Rejected);
  });
  connect(confirm_, &QPushButton::clicked, this, &QDialog::accept);
  connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
}

// QLabel detects the format itself, so markup in the text is rendered.
void DeleteTipDialog::setTip(const QString& text) { text_->setText(text); }

bool DeleteTipDialog::isDontShowAgainChecked() const { return dontShowAgain_->isChecked(); }
