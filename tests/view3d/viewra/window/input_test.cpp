// Qt input as the scene graph receives it from the GL widget.
#include <gtest/gtest.h>

#include <QHideEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QShowEvent>
#include <QWheelEvent>
#include <vector>

#include "support/render_window_fixture.h"

namespace {

using Event = osgGA::GUIEventAdapter;
using Input = RenderWindowTest;

// One row of the key table: a Qt key code with the text Qt would send along, and the symbol
// expected from both the press and the release.
struct KeyCase {
  int qtKey;
  QString text;
  int sceneKey;
};

// (Tab is missing: Qt's focus chain may take it before the widget sees it; see the core tests.)
TEST_F(Input, KeysArriveAsTheScenesKeySymbols) {
  // The key code is looked up before the text: Enter and Return both carry "\r" yet give different
  // symbols, and the division sign gives the keypad symbol rather than its own byte. For a key
  // outside the table the byte is signed, so 0xe9, which is 233, arrives as 233 - 256 = -23.
  const std::vector<KeyCase> cases = {
      {Qt::Key_Escape, "\x1b", Event::KEY_Escape},
      {Qt::Key_Delete, "", Event::KEY_Delete},
      {Qt::Key_Home, "", Event::KEY_Home},
      {Qt::Key_End, "", Event::KEY_End},
      {Qt::Key_Enter, "\r", Event::KEY_KP_Enter},
      {Qt::Key_Return, "\r", Event::KEY_Return},
      {Qt::Key_Backspace, "\b", Event::KEY_BackSpace},
      {Qt::Key_Space, " ", Event::KEY_Space},
      {Qt::Key_PageUp, "", Event::KEY_Page_Up},
      {Qt::Key_PageDown, "", Event::KEY_Page_Down},
      {Qt::Key_Left, "", Event::KEY_Left},
      {Qt::Key_Right, "", Event::KEY_Right},
      {Qt::Key_Up, "", Event::KEY_Up},
      {Qt::Key_Down, "", Event::KEY_Down},
      {Qt::Key_Alt, "", Event::KEY_Alt_L},
      {Qt::Key_Shift, "", Event::KEY_Shift_L},
      {Qt::Key_Control, "", Event::KEY_Control_L},
      {Qt::Key_Meta, "", Event::KEY_Meta_L},
      {Qt::Key_F1, "", Event::KEY_F1},
      {Qt::Key_F12, "", Event::KEY_F12},
      {Qt::Key_F20, "", Event::KEY_F20},
      {Qt::Key_hyphen, "-", '-'},
      {Qt::Key_Minus, "-", '-'},
      {Qt::Key_Equal, "=", '='},
      {Qt::Key_Plus, "+", '+'},
      {Qt::Key_division, QString(QChar(0xf7)), Event::KEY_KP_Divide},
      {Qt::Key_multiply, QString(QChar(0xd7)), Event::KEY_KP_Multiply},
      {Qt::Key_Insert, "", Event::KEY_KP_Insert},
      // Not in the table: the text's first Latin-1 byte, signed; nothing at all gives 0.
      {Qt::Key_A, "a", 'a'},
      {Qt::Key_F, "F", 'F'},
      {Qt::Key_Eacute, QString(QChar(0xe9)), 0xe9 - 256},
      {Qt::Key_F21, "", 0},
      {Qt::Key_unknown, "", 0},
  };
  for (const KeyCase& c : cases) {
    SCOPED_TRACE(::testing::Message() << "Qt key " << std::hex << c.qtKey);
    QKeyEvent press(QEvent::KeyPress, c.qtKey, Qt::NoModifier, c.text);
    QKeyEvent release(QEvent::KeyRelease, c.qtKey, Qt::NoModifier, c.text);
    QApplication::sendEvent(gl, &press);
    QApplication::sendEvent(gl, &release);
    // The events are taken in every pass, so the count of two below covers this key alone.
    const auto events = takeSceneEvents();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0]->getEventType(), Event::KEYDOWN);
    EXPECT_EQ(events[0]->getKey(), c.sceneKey);
    EXPECT_EQ(events[1]->getEventType(), Event::KEYUP);
    EXPECT_EQ(events[1]->getKey(), c.sceneKey);
  }
}

TEST_F(Input, AHeldKeyIsReleasedOnce) {
  // Returns whether the event was still accepted after delivery, which shows how the widget
  // treated a key that produces no scene event.
  const auto send = [this](QEvent::Type type, bool autoRepeat) {
    QKeyEvent event(type, Qt::Key_F, Qt::NoModifier, "f", autoRepeat);
    QApplication::sendEvent(gl, &event);
    return event.isAccepted();
  };
  send(QEvent::KeyPress, false);
  EXPECT_FALSE(send(QEvent::KeyRelease, true)) << "an auto-repeated release is ignored";
  send(QEvent::KeyPress, true);
  send(QEvent::KeyRelease, true);
  send(QEvent::KeyPress, true);
  send(QEvent::KeyRelease, false);
  std::vector<Event::EventType> types;
  for (const auto& event : takeSceneEvents()) types.push_back(event->getEventType());
  // Auto-repeated presses do go through while auto-repeated releases are dropped: three presses,
  // two repeated releases and one real release give three KEYDOWN events and a single KEYUP.
  EXPECT_EQ(types, (std::vector<Event::EventType>{Event::KEYDOWN, Event::KEYDOWN, Event::KEYDOWN,
                                                  Event::KEYUP}));
}

// Compares the whole mask, so an extra modifier bit fails as well as a missing one. Meta has no
// counterpart in the expected mask: the last case holds four Qt modifiers and expects three.
TEST_F(Input, ModifiersTravelWithEveryEvent) {
  struct Case {
    Qt::KeyboardModifiers qt;
    unsigned int scene;
  };
  for (const Case& c : std::vector<Case>{
           {Qt::NoModifier, 0},
           {Qt::ShiftModifier, Event::MODKEY_SHIFT},
           {Qt::ControlModifier | Qt::AltModifier, Event::MODKEY_CTRL | Event::MODKEY_ALT},
           {Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier,
            Event::MODKEY_SHIFT | Event::MODKEY_CTRL | Event::MODKEY_ALT}}) {
    QKeyEvent key(QEvent::KeyPress, Qt::Key_A, c.qt, "a");
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 5), Qt::LeftButton, Qt::LeftButton,
                      c.qt);
    QApplication::sendEvent(gl, &key);
    QApplication::sendEvent(gl, &press);
    for (const auto& event : takeSceneEvents()) {
      EXPECT_EQ(static_cast<unsigned int>(event->getModKeyMask()), c.scene);
    }
  }
}

TEST_F(Input, MouseButtonsAndTheWheel) {
  struct Button {
    Qt::MouseButton qt;
    unsigned int scene;  // the scene graph's button mask
  };
  for (const Button& b : std::vector<Button>{{Qt::LeftButton, Event::LEFT_MOUSE_BUTTON},
                                             {Qt::MiddleButton, Event::MIDDLE_MOUSE_BUTTON},
                                             {Qt::RightButton, Event::RIGHT_MOUSE_BUTTON}}) {
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(10, 20), b.qt, b.qt, Qt::NoModifier);
    // Qt's button state describes the moment after the event, so a release names its button but
    // reports none as held.
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(10, 20), b.qt, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(gl, &press);
    QApplication::sendEvent(gl, &release);
    const auto events = takeSceneEvents();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0]->getEventType(), Event::PUSH);
    EXPECT_EQ(static_cast<unsigned int>(events[0]->getButton()), b.scene);
    EXPECT_EQ(events[0]->getX(), 10);
    // The y coordinate arrives as Qt gave it, counted from the top of the widget: 20 stays 20 and
    // is not flipped by the height.
    EXPECT_EQ(events[0]->getY(), 20);
    EXPECT_EQ(events[1]->getEventType(), Event::RELEASE);
  }

  struct Wheel {
    QPoint angle;
    Event::ScrollingMotion scene;
  };
  // An angle of 120 is one notch of an ordinary wheel. The sign picks the direction on each axis:
  // positive y scrolls up, and positive x scrolls left. The pixel delta is left empty, so the
  // angle alone carries the motion.
  for (const Wheel& w : std::vector<Wheel>{{{0, 120}, Event::SCROLL_UP},
                                           {{0, -120}, Event::SCROLL_DOWN},
                                           {{120, 0}, Event::SCROLL_LEFT},
                                           {{-120, 0}, Event::SCROLL_RIGHT}}) {
    QWheelEvent wheel(QPointF(10, 10), QPointF(gl->mapToGlobal(QPoint(10, 10))), QPoint(), w.angle,
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(gl, &wheel);
    const auto events = takeSceneEvents();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0]->getEventType(), Event::SCROLL);
    EXPECT_EQ(events[0]->getScrollingMotion(), w.scene);
  }
}

// A GL widget that counts the show and hide events that reach it.
class CountingGLWidget : public Viewra::GLWidget {
 public:
  CountingGLWidget() : GLWidget(QGLFormat::defaultFormat()) {}
  int shows = 0;
  int hides = 0;

 protected:
  // Counts without calling the base class, so the counters show just the events that were
  // delivered and not those still deferred.
  void showEvent(QShowEvent*) override { ++shows; }
  void hideEvent(QHideEvent*) override { ++hides; }
};

// Show and hide events are held back until the context is made current, and of a mixed run only
// the last kind is delivered, once. Show, hide, hide ends as no show and one hide; the later hide,
// show ends as one show, with the hide count still at 1.
TEST_F(Input, ShowThenHideBeforeTheNextFrameDeliversOneHide) {
  auto* widget = new CountingGLWidget;
  osg::ref_ptr<osg::GraphicsContext::Traits> traits = new osg::GraphicsContext::Traits;
  traits->width = 64;
  traits->height = 64;
  traits->doubleBuffer = true;
  // Handing in an existing widget leaves its ownership with the caller, which is why the test
  // deletes it at the end.
  traits->inheritedWindowData = new Viewra::GraphicsWindowQt::WindowData(widget);
  osg::ref_ptr<Viewra::GraphicsWindowQt> graphics = new Viewra::GraphicsWindowQt(traits.get());
  ASSERT_EQ(graphics->getGLWidget(), widget);
  EXPECT_FALSE(graphics->ownsWidget());

  QShowEvent show;
  QHideEvent hide;
  QHideEvent hideAgain;
  QEvent parentChange(QEvent::ParentChange);
  QApplication::sendEvent(widget, &show);
  QApplication::sendEvent(widget, &hide);
  QApplication::sendEvent(widget, &hideAgain);
  QApplication::sendEvent(widget, &parentChange);
  EXPECT_EQ(widget->hides, 0) << "deferred until the context is next made current";
  ASSERT_TRUE(widget->hasDeferredEvents());

  ASSERT_TRUE(graphics->makeCurrent());
  // Making the context current is what delivers the deferred events, so the counters change here
  // and the queue is empty afterwards.
  EXPECT_EQ(widget->shows, 0);
  EXPECT_EQ(widget->hides, 1);
  EXPECT_FALSE(widget->hasDeferredEvents());
  graphics->releaseContext();

  QApplication::sendEvent(widget, &hide);
  QApplication::sendEvent(widget, &show);
  graphics->makeCurrent();
  EXPECT_EQ(widget->shows, 1);
  EXPECT_EQ(widget->hides, 1);
  graphics->releaseContext();
  // The graphics window is let go before the widget, so it does not outlive the widget it was
  // given.
  graphics = nullptr;
  delete widget;
}

}  // namespace
