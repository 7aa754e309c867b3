/*
 * Runs a one-second timer alongside the modal loop and reports each count to the callback.
 */
#include "review/timer_dialog.h"

#include <QTimerEvent>

TimerDialog::TimerDialog(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowCloseButtonHint) {}

void TimerDialog::setTickCallback(std::function<void(int)> callback) {
  tick_ = std::move(callback);
}

int TimerDialog::exec() {
  // Must start first, since QDialog::exec blocks. A running or finished count-down is not started
  // again.
  if (count_ > 0 && timerId_ == 0) timerId_ = startTimer(kTickMilliseconds, Qt::CoarseTimer);
  return QDialog::exec();
}

void TimerDialog::timerEvent(QTimerEvent* event) {
  if (timerId_ != 0 && event->timerId() == timerId_) {
    --count_;
    if (count_ <= 0) {
      // Stopped before the callback, which may close the dialog.
      killTimer(timerId_);
      timerId_ = 0;
    }
    if (tick_) tick_(count_);
  }
  QDialog::timerEvent(event);
}
