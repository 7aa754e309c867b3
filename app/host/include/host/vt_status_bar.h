// The main window's status bar. It draws one line of status text itself, with a 16-pixel icon and
// a colour per level (0 message, 1 warning "Warning: ", 2 error "Error: "), rolls a new text in
// over the previous one (20 steps, one per timer tick), falls back to "Ready" 5000 ms after the
// last animated message that asks for it, carries a small progress bar at its right end, and keeps
// every message of the run as an HTML log, which a double click shows in a log window that follows
// it live. GUI thread only.
#pragma once

#include <QDialog>
#include <QPixmap>
#include <QPointer>
#include <QStatusBar>

#include <functional>

class QProgressBar;
class QTextEdit;

// The log window: the status bar's log as it was when it opened, and every line after.
class LogDlg : public QDialog {
  Q_OBJECT

 public:
  explicit LogDlg(QWidget* parent = nullptr);

  QTextEdit* logView() const { return log_; }

 public slots:
  // Appends one log line after a line break.
  void onHtmlLog(QString log);

 private:
  QTextEdit* log_ = nullptr;
};

class VTStatusBar : public QStatusBar {
  Q_OBJECT

 public:
  // Starts a timer of the bar (returning its id) and stops one. The bar's own timers unless a test
  // plays them; the test then sends the bar their timer events itself.
  struct TimerSource {
    std::function<int(int intervalMs)> start;
    std::function<void(int id)> stop;
  };

  static constexpr int kAnimationSteps = 20;
  static constexpr int kMessageIntervalMs = 8;
  static constexpr int kReadyIntervalMs = 20;
  static constexpr int kResetDelayMs = 5000;

  explicit VTStatusBar(QWidget* parent = nullptr);

  QString currentText() const { return currentText_; }
  int currentLevel() const { return currentLevel_; }
  QString previousText() const { return previousText_; }
  int previousLevel() const { return previousLevel_; }
  // 20 down to 1 while a text rolls in; 0 at rest.
  int animationStep() const { return step_; }
  // The running timers' ids; 0 when none runs.
  int animationTimerId() const { return animationTimer_; }
  int resetTimerId() const { return resetTimer_; }
  QString htmlLog() const { return log_; }
  QProgressBar* progressBar() const { return progressBar_; }
  // The open log window; null while none is open.
  LogDlg* logWindow() const { return logWindow_; }
  void setTimerSource(TimerSource source);

  // The colour a level's text is drawn and logged in.
  QColor levelColour(int level) const;
  // A message's log line: "<div style="color:rgb(r,g,b)">", the text (escaped, since messages
  // carry paths and device names), "</div><br>".
  QString logLine(const QString& text, int level) const;

  // The common step of the three message slots (which pass an interval of 8 ms): the new text
  // becomes current, rolled in with the animation or shown at once, and is logged. An animated
  // message with automatic reset (re)arms the return to "Ready".
  void showMessage(const QString& text, int level, bool animate, bool autoReset, int intervalMs);

 signals:
  // One new log line.
  void htmlLogAdded(QString log);

 public slots:
  void message(const QString& msg, bool bAnimation, bool bAutoReset = true);
  void warning(const QString& msg, bool bAnimation, bool bAutoReset = true);
  void error(const QString& msg, bool bAnimation, bool bAutoReset = true);
  // Value 0 and the progress bar shown; the value (0 to 100); the bar hidden.
  void beginProgress();
  void setProgressValue(int value);
  void endProgress();

 protected slots:
  // Qt's own temporary messages (status tips): a text is shown at level 0, animated, with reset.
  void onMessageChanged(QString msg);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void timerEvent(QTimerEvent* event) override;
  // Opens the log window, unless one is open.
  void mouseDoubleClickEvent(QMouseEvent* event) override;

 private:
  void startAnimation(int intervalMs);
  void appendLog(const QString& text, int level);
  void drawRow(QPainter& painter, const QRect& row, const QString& text, int level);
  const QPixmap& levelIcon(int level) const;

  int step_ = 0;
  int animationTimer_ = 0;
  int resetTimer_ = 0;
  QString currentText_;
  int currentLevel_ = 0;
  QString previousText_;
  int previousLevel_ = 0;
  QString log_;
  QProgressBar* progressBar_ = nullptr;
  QPointer<LogDlg> logWindow_;
  TimerSource timers_;
  QPixmap icons_[3];
};
