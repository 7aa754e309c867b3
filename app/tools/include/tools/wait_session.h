// A pause in a procedure: done when a coarse Qt timer of the interval fires for the first time.
//
// Threads: the GUI thread (the timer runs on the thread of the session's object).
#pragma once

#include "tools/abstract_session.h"

class WaitSession : public AbstractSession {
 public:
  explicit WaitSession(int milliseconds);

  void Begin() override;
  // Only while the timer runs: stops it and reports the text; otherwise nothing.
  void Abort(const QString& text) override;

 protected:
  void timerEvent(QTimerEvent* event) override;

 private:
  int interval_;
  int timerId_ = 0;  // 0 while no timer runs
};
