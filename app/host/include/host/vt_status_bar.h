// The main window's status bar: one line of status text coloured by its level (message, warning
// "Warning: ", error "Error: ") and a small progress bar at its right end.
#pragma once

#include <QStatusBar>

class QProgressBar;

class VTStatusBar : public QStatusBar {
  Q_OBJECT

 public:
  explicit VTStatusBar(QWidget* parent = nullptr);

  QString currentText() const { return currentText_; }
  int currentLevel() const { return currentLevel_; }
  QProgressBar* progressBar() const { return progressBar_; }

 public slots:
  void message(const QString& msg, bool bAnimation, bool bAutoReset = true);
  void warning(const QString& msg, bool bAnimation, bool bAutoReset = true);
  void error(const QString& msg, bool bAnimation, bool bAutoReset = true);
  void beginProgress();
  void setProgressValue(int value);
  void endProgress();

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void showMessage(const QString& text, int level);

  QString currentText_;
  int currentLevel_ = 0;
  QProgressBar* progressBar_ = nullptr;
};
