/*
 * Lets pending events such as repaints and timers run in the middle of long work while the user's
 * input is held back. For the length of one pass the object filters the whole application: mouse,
 * key and wheel events are copied into held_ with their receivers, and closing a window is refused
 * and noted there. release() later empties held_ in the order of arrival, posting the copies and
 * queueing the closes.
 */
#include "host/busy_events.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QThread>
#include <QWheelEvent>
#include <QWidget>

void BusyEvents::processEvents() {
  // A handler run by the pass may call this again; an inner pass would remove the filter while the
  // outer one still needs it.
  if (processing_) return;
  processing_ = true;
  // If the work runs at loop level 1, a dialog's exec() raises it to 2, and eventFilter then lets
  // everything through.
  loopLevel_ = QThread::currentThread()->loopLevel();
  QCoreApplication::instance()->installEventFilter(this);
  QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents |
                                  QEventLoop::ExcludeSocketNotifiers);
  QCoreApplication::instance()->removeEventFilter(this);
  processing_ = false;
}

void BusyEvents::release() {
  std::vector<Held> held;
  held.swap(held_);
  for (Held& entry : held) {
    if (!entry.receiver) continue;
    // A null event stands for a refused close; a copied event passes to Qt's queue, which deletes
    // it after delivery.
    if (entry.event) {
      QCoreApplication::postEvent(entry.receiver, entry.event.release());
    } else {
      QMetaObject::invokeMethod(entry.receiver, "close", Qt::QueuedConnection);
    }
  }
}

bool BusyEvents::eventFilter(QObject* watched, QEvent* event) {
  // A dialog that something opens meanwhile runs its own event loop: its input is its own.
  if (QThread::currentThread()->loopLevel() > loopLevel_) return false;
  switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
      // The original belongs to its sender and ends with this delivery, so a copy is kept.
      held_.push_back({watched, std::make_unique<QMouseEvent>(*static_cast<QMouseEvent*>(event))});
      return true;
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
      held_.push_back({watched, std::make_unique<QKeyEvent>(*static_cast<QKeyEvent*>(event))});
      return true;
    case QEvent::Wheel:
      held_.push_back({watched, std::make_unique<QWheelEvent>(*static_cast<QWheelEvent*>(event))});
      return true;
    case QEvent::Close:
      if (auto* widget = qobject_cast<QWidget*>(watched); widget && widget->isWindow()) {
        // Refused for now: the window stays, and is closed again once the work is over.
        event->ignore();
        held_.push_back({watched, nullptr});
        return true;
      }
      return false;
    default:
      return false;
  }
}
