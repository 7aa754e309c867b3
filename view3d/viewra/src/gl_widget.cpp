/*
 * Feeds Qt's input, size and position changes into the scene graph's event queue and hosts the
 * separators between the panes. Mouse events go to the scene and to the pane list, which reports a
 * drag back through setDragging(); m_dragging then holds motion back from the scene. Show, hide
 * and parent-change events are queued by event() and replayed later by processDeferredEvents().
 * The separators are painted and a requested frame is copied from the swap callback, after the
 * scene is drawn and before the buffers swap. The graphics window may be absent, so code that uses
 * it checks for null first.
 */
#include "gl_widget.h"

#include <osgGA/EventQueue>
#include <osgGA/GUIEventAdapter>

#include <QGestureEvent>
#include <QHideEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QMoveEvent>
#include <QPainter>
#include <QPen>
#include <QPinchGesture>
#include <QResizeEvent>
#include <QShowEvent>
#include <QWheelEvent>
#include <algorithm>
#include <cstdlib>
#include <vector>

#include "easy_spliter.h"
#include "easy_spliter_helper.h"
#include "graphics_window_qt.h"
#include "key_map.h"
#include "pinch_touch.h"
#include "shared_state_access.h"

namespace Viewra {

namespace {

// Returns the scene graph's button number, or 0 for a button other than left, middle and right.
unsigned int sceneButtonFor(Qt::MouseButton button) {
  switch (button) {
    case Qt::LeftButton:
      return 1;
    case Qt::MiddleButton:
      return 2;
    case Qt::RightButton:
      return 3;
    default:
      return 0;
  }
}

}  // namespace

// The device pixel ratio is read once here, so the mouse positions and sizes sent to the scene
// share one scale.
GLWidget::GLWidget(const QGLFormat& format, QWidget* parent, const QGLWidget* shareWidget,
                   Qt::WindowFlags flags, bool forwardKeyEvents)
    : QGLWidget(format, parent, shareWidget, flags),
      m_forwardKeyEvents(forwardKeyEvents),
      m_devicePixelRatio(devicePixelRatioF()) {
  // Separators are painted over the scene graph's frame: a painter must not clear it first.
  setAutoFillBackground(false);
}

GLWidget::~GLWidget() {
  if (m_graphicsWindow != nullptr) {
    // Closing comes before detaching because the window's close acts on this widget.
    m_graphicsWindow->close();
    m_graphicsWindow->detachWidget();
    m_graphicsWindow = nullptr;
  }
  // The pane list owns the split tree; the registry must not point at either afterwards.
  if (m_paneList) {
    SharedStateAccess::setRootSpliterPtr(nullptr);
    m_paneList.reset();
    SharedStateAccess::setSpliterHelper(nullptr);
  }
  if (m_rootItem) {
    m_rootItem.reset();
    SharedStateAccess::setMainRootItemPtr(nullptr);
  }
}

void GLWidget::setTouchEventsEnabled(bool enabled) {
  // Returning early on an unchanged value keeps each grab of the gesture paired with one release.
  if (enabled == m_touchEventsEnabled) return;
  m_touchEventsEnabled = enabled;
  if (enabled) {
    grabGesture(Qt::PinchGesture);
  } else {
    ungrabGesture(Qt::PinchGesture);
  }
}

bool GLWidget::initPaneLayout() {
  m_separatorColor = QColor(32, 35, 41, 255);
  m_highlightedSeparatorColor = QColor(64, 70, 82, 255);
  // The root item has no children and only carries the widget's rectangle, which arrange() reads
  // when it builds a tree. The pane list keeps a raw pointer to it, so the destructor frees the
  // pane list first.
  m_rootItem = std::make_unique<EasySpliter>();
  m_rootItem->setRect({0, 0, width(), height()});
  m_paneList = std::make_unique<EasySpliterHelper>(m_rootItem.get(), this);
  SharedStateAccess::setMainRootItemPtr(m_rootItem.get());
  SharedStateAccess::setSpliterHelper(m_paneList.get());
  SharedStateAccess::setRootSpliterPtr(nullptr);
  return true;
}

EasySpliterItem* GLWidget::rootItem() const { return m_rootItem.get(); }

// --- deferred events -----------------------------------------------------------------------------

void GLWidget::deferEvent(QEvent::Type type) {
  std::lock_guard<std::mutex> guard(m_deferredLock);
  // A show cancels a hide still waiting, and the other way round.
  const QEvent::Type opposite = type == QEvent::Show   ? QEvent::Hide
                                : type == QEvent::Hide ? QEvent::Show
                                                       : QEvent::None;
  // Only the latest of show and hide survives, at the back of the queue: Show, ParentChange, Hide
  // leaves ParentChange, Hide. The set and the queue must change together, or a type could be
  // dropped or queued twice.
  if (opposite != QEvent::None && m_deferredTypes.erase(opposite) > 0) {
    m_deferredEvents.erase(std::remove(m_deferredEvents.begin(), m_deferredEvents.end(), opposite),
                           m_deferredEvents.end());
  }
  // A type already waiting keeps its earlier place and is not queued again.
  if (m_deferredTypes.insert(type).second) m_deferredEvents.push_back(type);
}

bool GLWidget::hasDeferredEvents() const {
  std::lock_guard<std::mutex> guard(m_deferredLock);
  return !m_deferredEvents.empty();
}

void GLWidget::processDeferredEvents() {
  std::deque<QEvent::Type> events;
  {
    std::lock_guard<std::mutex> guard(m_deferredLock);
    // The queue is emptied under the lock but replayed outside it. A handler may cause another
    // show or hide, which comes back to deferEvent(); the mutex is not recursive, so holding it
    // here would deadlock. Events queued meanwhile wait for the next call.
    events.swap(m_deferredEvents);
    m_deferredTypes.clear();
  }
  for (QEvent::Type type : events) {
    // Show and hide carry no data beyond their type, but the widget's handlers expect their
    // classes.
    if (type == QEvent::Show) {
      QShowEvent show;
      // The base class is called by name because this class's own event() would put the event back
      // in the queue.
      QGLWidget::event(&show);
    } else if (type == QEvent::Hide) {
      QHideEvent hide;
      QGLWidget::event(&hide);
    } else {
      QEvent plain(type);
      QGLWidget::event(&plain);
    }
  }
}

bool GLWidget::event(QEvent* event) {
  switch (event->type()) {
    case QEvent::Show:
    case QEvent::Hide:
    case QEvent::ParentChange:
      // Only the type is kept, since Qt's event object does not outlive this call. Returning true
      // tells Qt the event is handled, though the base class sees it only on replay.
      deferEvent(event->type());
      return true;
    case QEvent::Gesture:
      return gestureEvent(static_cast<QGestureEvent*>(event));
    default:
      return QGLWidget::event(event);
  }
}

// --- input ---------------------------------------------------------------------------------------

void GLWidget::setKeyboardModifiers(QInputEvent* event) {
  if (m_graphicsWindow == nullptr) return;
  const Qt::KeyboardModifiers modifiers = event->modifiers();
  // The mask is built from zero and replaces the old one, so a modifier that was let go
  // disappears. The handlers call this before queueing their own event, so that the event carries
  // the current modifiers.
  unsigned int mask = 0;
  if (modifiers & Qt::ShiftModifier) mask |= osgGA::GUIEventAdapter::MODKEY_SHIFT;
  if (modifiers & Qt::ControlModifier) mask |= osgGA::GUIEventAdapter::MODKEY_CTRL;
  if (modifiers & Qt::AltModifier) mask |= osgGA::GUIEventAdapter::MODKEY_ALT;
  m_graphicsWindow->getEventQueue()->getCurrentEventState()->setModKeyMask(mask);
}

void GLWidget::keyPressEvent(QKeyEvent* event) {
  setKeyboardModifiers(event);
  if (m_graphicsWindow != nullptr) {
    m_graphicsWindow->getEventQueue()->keyPress(sceneKeyFor(event->key(), event->text()));
  }
  // The base handler ignores keys it has no use for, which lets Qt offer them to the parent
  // widget. Without forwarding, the key stops here.
  if (m_forwardKeyEvents) QGLWidget::keyPressEvent(event);
}

void GLWidget::keyReleaseEvent(QKeyEvent* event) {
  if (event->isAutoRepeat()) {
    // A held key repeats its presses only: the scene sees one release, when the key goes up.
    event->ignore();
  } else {
    setKeyboardModifiers(event);
    if (m_graphicsWindow != nullptr) {
      m_graphicsWindow->getEventQueue()->keyRelease(sceneKeyFor(event->key(), event->text()));
    }
  }
  if (m_forwardKeyEvents) QGLWidget::keyReleaseEvent(event);
}

// The three kinds of button event the scene graph's queue takes, at the event's device position.
void GLWidget::sendMouseButton(QMouseEvent* event, MouseButtonEvent kind) {
  if (m_graphicsWindow == nullptr) return;
  osgGA::EventQueue& queue = *m_graphicsWindow->getEventQueue();
  // Qt reports widget pixels and the scene expects device pixels: with a ratio of 1.5, x = 200 is
  // sent as 300.
  const float x = static_cast<float>(event->x() * m_devicePixelRatio);
  const float y = static_cast<float>(event->y() * m_devicePixelRatio);
  const unsigned int button = sceneButtonFor(event->button());
  switch (kind) {
    case MouseButtonEvent::Press:
      queue.mouseButtonPress(x, y, button);
      break;
    case MouseButtonEvent::Release:
      queue.mouseButtonRelease(x, y, button);
      break;
    case MouseButtonEvent::DoubleClick:
      queue.mouseDoubleButtonPress(x, y, button);
      break;
  }
}

void GLWidget::mousePressEvent(QMouseEvent* event) {
  setKeyboardModifiers(event);
  // The scene is told first, while m_dragging is still false, because press() sets it when a
  // separator is grabbed. The scene therefore sees the press that starts a separator drag, and
  // mouseReleaseEvent() sends the matching release without checking m_dragging.
  if (!m_dragging) sendMouseButton(event, MouseButtonEvent::Press);
  if (event->button() == Qt::LeftButton && m_paneList) m_paneList->press(event->x(), event->y());
}

void GLWidget::mouseReleaseEvent(QMouseEvent* event) {
  setKeyboardModifiers(event);
  sendMouseButton(event, MouseButtonEvent::Release);
  if (event->button() == Qt::LeftButton && m_paneList) m_paneList->release(event->x(), event->y());
}

void GLWidget::mouseDoubleClickEvent(QMouseEvent* event) {
  setKeyboardModifiers(event);
  if (!m_dragging) sendMouseButton(event, MouseButtonEvent::DoubleClick);
}

void GLWidget::mouseMoveEvent(QMouseEvent* event) {
  setKeyboardModifiers(event);
  // During a separator drag the scene gets no motion, so the view does not follow the pointer. The
  // pane list gets every move, since it also needs them for highlighting when nothing is dragged.
  if (!m_dragging && m_graphicsWindow != nullptr) {
    m_graphicsWindow->getEventQueue()->mouseMotion(
        static_cast<float>(event->x() * m_devicePixelRatio),
        static_cast<float>(event->y() * m_devicePixelRatio));
  }
  if (m_paneList) m_paneList->move(event->x(), event->y());
}

void GLWidget::wheelEvent(QWheelEvent* event) {
  setKeyboardModifiers(event);
  if (m_graphicsWindow == nullptr) return;
  const QPoint delta = event->angleDelta();
  // Each wheel event becomes one scroll step along the axis that turned further, whatever the
  // distance; a tie counts as vertical. A delta of (40, -120) gives SCROLL_DOWN.
  const bool horizontal = std::abs(delta.x()) > std::abs(delta.y());
  osgGA::GUIEventAdapter::ScrollingMotion motion;
  if (horizontal) {
    motion =
        delta.x() > 0 ? osgGA::GUIEventAdapter::SCROLL_LEFT : osgGA::GUIEventAdapter::SCROLL_RIGHT;
  } else {
    motion =
        delta.y() > 0 ? osgGA::GUIEventAdapter::SCROLL_UP : osgGA::GUIEventAdapter::SCROLL_DOWN;
  }
  m_graphicsWindow->getEventQueue()->mouseScroll(motion);
}

// Presents a pinch to the scene as two touch points. Point 0 creates the queued event and point 1
// is added to that same event with the same phase, so both fingers arrive together.
bool GLWidget::gestureEvent(QGestureEvent* event) {
  auto* pinch = static_cast<QPinchGesture*>(event->gesture(Qt::PinchGesture));
  if (pinch == nullptr || m_graphicsWindow == nullptr) return false;
  const QPointF centre = mapFromGlobal(pinch->centerPoint().toPoint());
  const PinchTouchPoints points = pinchTouchPoints(centre, pinch->totalRotationAngle(),
                                                   pinch->totalScaleFactor(), width(), height());
  osgGA::EventQueue& queue = *m_graphicsWindow->getEventQueue();
  osgGA::GUIEventAdapter* touch = nullptr;
  osgGA::GUIEventAdapter::TouchPhase phase;
  const float x0 = static_cast<float>(points.first.x());
  const float y0 = static_cast<float>(points.first.y());
  switch (pinch->state()) {
    case Qt::GestureStarted:
      phase = osgGA::GUIEventAdapter::TOUCH_BEGAN;
      touch = queue.touchBegan(0, phase, x0, y0);
      break;
    case Qt::GestureUpdated:
      phase = osgGA::GUIEventAdapter::TOUCH_MOVED;
      touch = queue.touchMoved(0, phase, x0, y0);
      break;
    // Finished and cancelled pinches both end the touch, so the scene is not left with fingers
    // down.
    default:
      phase = pinch->state() == Qt::GestureFinished || pinch->state() == Qt::GestureCanceled
                  ? osgGA::GUIEventAdapter::TOUCH_ENDED
                  : osgGA::GUIEventAdapter::TOUCH_UNKNOWN;
      touch = queue.touchEnded(0, phase, x0, y0, 1);
      break;
  }
  if (touch == nullptr) return false;
  touch->addTouchPoint(1, phase, static_cast<float>(points.second.x()),
                       static_cast<float>(points.second.y()));
  event->accept();
  return true;
}

// --- size and position ---------------------------------------------------------------------------

void GLWidget::resizeEvent(QResizeEvent* event) {
  const QSize size = event->size();
  if (m_graphicsWindow != nullptr) {
    const int width = static_cast<int>(size.width() * m_devicePixelRatio);
    const int height = static_cast<int>(size.height() * m_devicePixelRatio);
    m_graphicsWindow->resized(x(), y(), width, height);
    m_graphicsWindow->getEventQueue()->windowResize(x(), y(), width, height);
    m_graphicsWindow->requestRedraw();
  }
  // The splits keep their ratios: a dragged separator keeps its proportion.
  const SpliterRect whole{0, 0, QGLWidget::width(), QGLWidget::height()};
  if (EasySpliterItem* rootSplitter = SharedStateAccess::rootSpliter()) {
    rootSplitter->setRect(whole);
  }
  // The root item must follow the widget too, because the next arrange() takes its rectangle as
  // the whole area.
  if (m_rootItem) m_rootItem->setRect(whole);
  SharedStateAccess::setViewSizeDirtyFlag(true);
}

void GLWidget::moveEvent(QMoveEvent* event) {
  if (m_graphicsWindow == nullptr) return;
  const QPoint position = event->pos();
  // The class name is needed: the local variable is already in scope in its own initialiser and
  // hides the method.
  const int width = static_cast<int>(QGLWidget::width() * m_devicePixelRatio);
  const int height = static_cast<int>(QGLWidget::height() * m_devicePixelRatio);
  m_graphicsWindow->resized(position.x(), position.y(), width, height);
  m_graphicsWindow->getEventQueue()->windowResize(position.x(), position.y(), width, height);
}

void GLWidget::glDraw() {
  if (m_graphicsWindow != nullptr) m_graphicsWindow->requestRedraw();
}

// --- separators ----------------------------------------------------------------------------------

void GLWidget::drawSeparatorLine(bool highlighted, int penWidth, int x1, int y1, int x2, int y2) {
  // The painter lives only for this one line, so it has ended before the swap callback makes the
  // context current again and takes the GL state back.
  QPainter painter(this);
  QPen pen = painter.pen();
  pen.setWidth(penWidth);
  pen.setColor(highlighted ? m_highlightedSeparatorColor : m_separatorColor);
  painter.setPen(pen);
  painter.drawLine(x1, y1, x2, y2);
}

void GLWidget::grabFinishedFrame() {
  // Clearing the request makes one request yield one frame; later swaps skip the copy until it is
  // asked for again.
  m_frameGrabRequested = false;
  m_frameGrab = grabFrameBuffer();
}

QImage GLWidget::takeFrameGrab() {
  QImage frame;
  // Swapping hands the image over and leaves a null one behind, so a second take without a new
  // grab returns a null image.
  frame.swap(m_frameGrab);
  return frame;
}

void GLWidget::setViewSizeDirty(bool dirty) { SharedStateAccess::setViewSizeDirtyFlag(dirty); }

// Called by the pane list on press and release; the mouse handlers read the flag to decide what
// the scene gets to see.
void GLWidget::setDragging(bool dragging) { m_dragging = dragging; }

}  // namespace Viewra
