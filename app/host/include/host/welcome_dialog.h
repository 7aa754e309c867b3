// The dialog that greets the user after start-up. Its check box turns it off for later starts
// ("TELLUR_PRO_UILayout/EnableWelcomeShow", written when the dialog goes).
#pragma once

#include <QDialog>

class QCheckBox;

class WelcomeDialog : public QDialog {
  Q_OBJECT

 public:
  explicit WelcomeDialog(QWidget* parent = nullptr);
  ~WelcomeDialog() override;

 private slots:
  void on_pushButton_clicked();

 private:
  QCheckBox* dontShowAgain_ = nullptr;
};
