// Mouse input for the review widgets' tests, sent straight to the widget with the buttons that
// are held; a menu answered as a user would with the keyboard; and a signal log that keeps the
// order of what several signals said.
#pragma once

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMouseEvent>
#include <QString>
#include <QStringList>
#include <QTest>
#include <QWidget>

#include <memory>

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

// Chooses the entry of that text when the menu next opens (an empty text closes it without a
// choice), once; counts the menus it answered in *shown when given.
inline void answerNextMenu(QMenu* menu, const QString& text, int* shown = nullptr) {
  auto connection = std::make_shared<QMetaObject::Connection>();
  *connection = QObject::connect(menu, &QMenu::aboutToShow, menu, [menu, text, shown, connection] {
    QObject::disconnect(*connection);
    if (shown != nullptr) ++*shown;
    QMetaObject::invokeMethod(
        menu,
        [menu, text] {
          for (QAction* action : menu->actions()) {
            if (!text.isEmpty() && action->text() == text) menu->setActiveAction(action);
          }
          QTest::keyClick(menu, text.isEmpty() ? Qt::Key_Escape : Qt::Key_Return);
        },
        Qt::QueuedConnection);
  });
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
