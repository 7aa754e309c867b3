// The events the GUI thread handles while it is busy with a long piece of work that reports its
// progress (the opening of a recording, which runs there): the windows repaint and timers run, but
// what a user or another program asks for waits until the work is over. Input from the window
// system and the sockets of the channels stay queued; input events and window closes that are
// delivered all the same (posted ones) are held back and handed on, in order, at release. A dialog
// opened meanwhile (an event loop of its own) gets its input as usual. GUI thread only.
#pragma once

#include <QEvent>
#include <QObject>
#include <QPointer>

#include <memory>
#include <vector>

class BusyEvents : public QObject {
  Q_OBJECT

 public:
  // Handles the pending events but those. Nothing when called from within itself.
  void processEvents();
  // Hands on what was held back: input events posted again, windows closed again.
  void release();
  int heldCount() const { return static_cast<int>(held_.size()); }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  struct Held {
    QPointer<QObject> receiver;
    std::unique_ptr<QEvent> event;  // null for a close
  };
  std::vector<Held> held_;
  bool processing_ = false;
  int loopLevel_ = 0;  // of the thread's event loops while processing
};
