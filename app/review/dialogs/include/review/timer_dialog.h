// A modal dialog that counts down from 15 in steps of one second while exec runs, and tells a
// callback each new count (14, 13, ... 0). The count starts with exec, is never reset and the
// timer stops at 0. GUI thread only.
#pragma once

#include <QDialog>

#include <functional>

class TimerDialog : public QDialog {
  Q_OBJECT

 public:
  static constexpr int kStartCount = 15;
  static constexpr int kTickMilliseconds = 1000;

  explicit TimerDialog(QWidget* parent = nullptr);

  void setTickCallback(std::function<void(int)> callback);
  int remainingCount() const { return count_; }
  // The id of the running count-down timer, 0 before exec and after the count reached 0; tests
  // deliver QTimerEvents of this id instead of waiting for the clock.
  int countdownTimerId() const { return timerId_; }

 public slots:
  // Starts the one-second count-down, then runs the dialog modally.
  int exec() override;

 protected:
  void timerEvent(QTimerEvent* event) override;

 private:
  int count_ = kStartCount;
  int timerId_ = 0;
  std::function<void(int)> tick_;
};
