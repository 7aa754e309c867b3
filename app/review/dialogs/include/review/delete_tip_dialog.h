// The confirmation asked before a destructive step: a warning icon, a text, a "Don't show this
// again." check box, "Confirm" and a "Cancel(15)" that counts down every second; at 0 the dialog
// closes as rejected, so an unanswered question never confirms. The caller sets the title and the
// text, runs it (through the UI manager's modal runner) and reads the check box afterwards.
#pragma once

#include "review/timer_dialog.h"

class QCheckBox;
class QLabel;
class QPushButton;

class DeleteTipDialog : public TimerDialog {
  Q_OBJECT

 public:
  explicit DeleteTipDialog(QWidget* parent = nullptr);

  void setTip(const QString& text);
  bool isDontShowAgainChecked() const;

  QPushButton* confirmButton() const { return confirm_; }
  QPushButton* cancelButton() const { return cancel_; }
  QCheckBox* dontShowAgainBox() const { return dontShowAgain_; }
  QLabel* tipLabel() const { return text_; }

 private:
  QLabel* icon_;
  QLabel* text_;
  QCheckBox* dontShowAgain_;
  QPushButton* confirm_;
  QPushButton* cancel_;
};
