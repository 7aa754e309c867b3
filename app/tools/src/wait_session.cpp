/*
 * Runs a one-shot wait on a repeating Qt timer: Begin starts it, and its first tick or Abort ends
 * it, each with its own signal.
 */
#include "tools/wait_session.h"

#include <QTimerEvent>

#include "session_log.h"

WaitSession::WaitSession(int milliseconds) : interval_(milliseconds) {}

void WaitSession::Begin() {
  qDebug().noquote().nospace() << "[wait session] begin wait session: " << interval_ << "ms";
  timerId_ = startTimer(interval_, Qt::CoarseTimer);
}

void WaitSession::Abort(const QString& text) {
  if (timerId_ == 0) return;
  // A zero id marks no running wait; it is cleared before the signal, so a connected slot can call
  // Begin again.
  killTimer(timerId_);
  timerId_ = 0;
  sessionlog::line("[wait session] wait session abort: ", text);
  emit SigSessionAbort(text);
}

void WaitSession::timerEvent(QTimerEvent* event) {
  if (timerId_ == 0 || event->timerId() != timerId_) return;
  killTimer(timerId_);
  timerId_ = 0;
  sessionlog::line("[wait session] wait session done");
  emit SigSessionDone();
}
