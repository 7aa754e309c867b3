/*
 * Shows the full-screen hint over its parent for kShownMs and then hides itself. Showing it goes
 * through setVisible, which starts a one-time wait on a timer, and timerEvent ends that wait. Keys
 * pressed on the label are also sent on to the parent, so that it can act on Escape.
 */
#include "host/float_label.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QTimerEvent>

FloatLabel::FloatLabel(QWidget* parent) : QLabel(parent) {
  setWindowFlags(Qt::Tool | Qt::FramelessWindowHint);
  setAttribute(Qt::WA_TranslucentBackground);
  setAttribute(Qt::WA_DeleteOnClose);
  // Light words on a see-through dark plate: readable over any scene, and where the display
  // cannot blend (no compositor) a dark box with light words.
  setStyleSheet(
      "FloatLabel { color: rgb(235, 235, 235); background-color: rgba(20, 22, 24, 190);"
      " border-radius: 10px; padding: 6px 18px; }");
  // The text sets the size, and the centring below needs the final width.
  retranslateUi();
  const int parentWidth = parent ? parent->width() : 0;
  move((parentWidth - width()) / 2, 150);
}

void FloatLabel::setVisible(bool visible) {
  // Showing again restarts the full time; hiding, also from timerEvent, stops the timer.
  if (hideTimer_ != 0) {
    killTimer(hideTimer_);
    hideTimer_ = 0;
  }
  if (visible) hideTimer_ = startTimer(kShownMs);
  QLabel::setVisible(visible);
}

void FloatLabel::retranslateUi() {
  setText(tr("<h1>Press \"ESC\" to exit full screen.</h1>"));
  resize(sizeHint());
}

bool FloatLabel::event(QEvent* event) {
  if (event->type() == QEvent::KeyPress && parent()) {
    const auto* key = static_cast<QKeyEvent*>(event);
    // The queue takes ownership of the new event and delivers it after this one is done.
    QCoreApplication::postEvent(parent(), new QKeyEvent(QEvent::KeyPress, key->key(),
                                                        key->modifiers(), "postedevent", false, 1));
  }
  return QLabel::event(event);
}

void FloatLabel::timerEvent(QTimerEvent* event) {
  if (event->timerId() != 0 && event->timerId() == hideTimer_) {
    hide();
    return;
  }
  QLabel::timerEvent(event);
}
