// Mouse input for the review widgets' tests, sent straight to the widget with the buttons that
// are held, and a signal log that keeps the order of what several signals said.
#pragma once

#include <QApplication>
#include <QMouseEvent>
#include <QString>
#include <QStringList>
#include <QWidget>

namespace reviewtest {

inline bool sendMouse(QWidget* widget, QEvent::Type type, QPoint pos, Qt::MouseButton button,
                      Qt::MouseButtons held) {
  QMouseEvent event(type, pos, widget->mapToGlobal(pos), button, held, Qt::NoModifier);
  QApplication::sendEvent(widget, &event);
  return event.isAccepted();
}

inline void press(QWidget* widget, QPoint pos, Qt::MouseButton button = Qt::LeftButton) {
  sendMouse(widget, QEvent::MouseButtonPress, pos, button, button);
}

inline void drag(QWidget* widget, QPoint pos, Qt::MouseButtons held = Qt::LeftButton) {
  sendMouse(widget, QEvent::MouseMove, pos, Qt::NoButton, held);
}

inline void release(QWidget* widget, QPoint pos, Qt::MouseButton button = Qt::LeftButton) {
  sendMouse(widget, QEvent::MouseButtonRelease, pos, button, Qt::NoButton);
}

inline void doubleClick(QWidget* widget, QPoint pos) {
  sendMouse(widget, QEvent::MouseButtonDblClick, pos, Qt::LeftButton, Qt::LeftButton);
}

// "name a,b" lines in the order the signals came.
struct SignalLog {
  void add(const QString& name, long a) { lines << QString("%1 %2").arg(name).arg(a); }
  void add(const QString& name, long a, long b) {
    lines << QString("%1 %2,%3").arg(name).arg(a).arg(b);
  }
  QStringList take() {
    QStringList taken = lines;
    lines.clear();
    return taken;
  }
  QStringList lines;
};

}  // namespace reviewtest
