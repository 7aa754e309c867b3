// What the GUI thread handles while it opens a recording: repaints, timers and queued calls, but
// no input, no window closes and no channel messages until the opening is over.
#include <QApplication>
#include <QEventLoop>
#include <QKeyEvent>
#include <QLocalSocket>
#include <QMouseEvent>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include "host/busy_events.h"
#include "host/main_window.h"
#include "host/process_message.h"
#include "host/tellur_application.h"
#include "host_frame.h"

namespace {

using hosttest::HostFrame;
using hosttest::waitFor;

// Counts the input that really reaches a widget, which tells a held event from a delivered one.
class Touched : public QWidget {
 public:
  int presses = 0;
  int keys = 0;

 protected:
  void mousePressEvent(QMouseEvent*) override { ++presses; }
  void keyPressEvent(QKeyEvent*) override { ++keys; }
};

TEST(BusyEvents, InputClosesAndTheChannelWaitUntilTheWorkIsOver) {
  HostFrame frame;
  BusyEvents& busy = frame.app()->busyEvents();
  Touched widget;
  widget.show();
  QWidget other;
  other.show();
  // The active message brings the window back, so a window that stays minimized shows that the
  // message has not been handled.
  frame.window()->showMinimized();

  // Posted, not sent: a sent event would reach the widget at once and never pass through the queue
  // that processEvents() works on. The queue owns the posted events.
  QCoreApplication::postEvent(
      &widget, new QMouseEvent(QEvent::MouseButtonPress, QPointF(3, 3), Qt::LeftButton,
                               Qt::LeftButton, Qt::NoModifier));
  QCoreApplication::postEvent(&widget, new QKeyEvent(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier));
  QMetaObject::invokeMethod(&other, "close", Qt::QueuedConnection);
  bool timerRan = false;
  QTimer::singleShot(0, [&timerRan] { timerRan = true; });
  QLocalSocket client;
  client.connectToServer(TellurApplication::serverPath());
  ASSERT_TRUE(client.waitForConnected(5000));
  client.write(makeActiveMessage());
  // The bytes have left the client before the busy pass begins, so a late write cannot be the
  // reason why the window stays minimized.
  ASSERT_TRUE(client.waitForBytesWritten(5000));

  busy.processEvents();
  EXPECT_TRUE(timerRan) << "timers and queued calls run";
  EXPECT_EQ(widget.presses, 0);
  EXPECT_EQ(widget.keys, 0);
  EXPECT_TRUE(other.isVisible()) << "the close waits";
  // The mouse press, the key press and the close. The channel's message waits too but is not part
  // of this count.
  EXPECT_EQ(busy.heldCount(), 3);
  EXPECT_TRUE(frame.window()->isMinimized()) << "the channel's message waits";

  busy.release();
  EXPECT_EQ(busy.heldCount(), 0);
  // After release() an ordinary pass of the event loop must bring each held event exactly once.
  QCoreApplication::processEvents();
  EXPECT_EQ(widget.presses, 1);
  EXPECT_EQ(widget.keys, 1);
  EXPECT_FALSE(other.isVisible());
  // The message comes through a socket, so its effect is waited for and not expected within one
  // pass.
  EXPECT_TRUE(waitFor([&frame] { return !frame.window()->isMinimized(); }));
  busy.release();  // nothing held: nothing happens
}

TEST(BusyEvents, ADialogOpenedMeanwhileGetsItsInput) {
  HostFrame frame;
  BusyEvents& busy = frame.app()->busyEvents();
  Touched box;
  box.show();
  // A queued call runs a dialog's loop; the click it waits for reaches it there.
  QMetaObject::invokeMethod(
      &box,
      [&box] {
        // While this inner loop runs, processEvents() below is still on the stack. Holding back
        // the click here would leave a dialog that nobody could answer.
        QEventLoop loop;
        QCoreApplication::postEvent(
            &box, new QMouseEvent(QEvent::MouseButtonPress, QPointF(3, 3), Qt::LeftButton,
                                  Qt::LeftButton, Qt::NoModifier));
        // Ends the loop after the click, which was queued first; without it exec() would never
        // return.
        QTimer::singleShot(0, &loop, [&loop] { loop.quit(); });
        loop.exec();
      },
      Qt::QueuedConnection);
  busy.processEvents();
  EXPECT_EQ(box.presses, 1);
  EXPECT_EQ(busy.heldCount(), 0);
}

}  // namespace
