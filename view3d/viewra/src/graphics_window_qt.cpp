/*
 * Lets the scene graph's viewer use a GLWidget as its graphics window. init() adopts the widget
 * named in the traits or creates one, then gives the window its state and context ID;
 * realizeImplementation() later creates the GL context if needed. Window calls are passed on to
 * the widget and mostly do nothing once it is gone. The context calls also decide when the
 * widget's deferred events run: before the context is made current, after a swap and before queued
 * operations. After a swap and before operations the context is checked again, because those
 * events may have switched it.
 */
#include "graphics_window_qt.h"

#include <osg/DisplaySettings>
#include <osg/State>
#include <osgGA/EventQueue>

#include <QGLContext>
#include <QGLWidget>
#include <QWidget>
#include <QWindow>

#include "gl_widget.h"

namespace Viewra {

GraphicsWindowQt::GraphicsWindowQt(osg::GraphicsContext::Traits* traits, QWidget* parent,
                                   const QGLWidget* shareWidget, Qt::WindowFlags flags) {
  // The traits must be stored before init(), which reads its whole setup from them.
  _traits = traits;
  init(parent, shareWidget, flags);
}

GraphicsWindowQt::~GraphicsWindowQt() {
  close();
  if (m_widget != nullptr) {
    // The widget may live on, so its pointer back to this window is cleared; its handlers then
    // skip the scene. This also has to precede the delete below, or the widget's destructor would
    // call into a window that is already being destroyed.
    m_widget->setGraphicsWindow(nullptr);
    // A widget of our own that nobody adopted would otherwise outlive the window.
    if (m_ownsWidget && m_widget->parent() == nullptr) delete m_widget;
    m_widget = nullptr;
  }
}

QGLFormat GraphicsWindowQt::formatFromTraits(const osg::GraphicsContext::Traits* traits) {
  // Starting from the default format keeps Qt's defaults for whatever the traits do not cover.
  QGLFormat format(QGLFormat::defaultFormat());
  format.setAlphaBufferSize(static_cast<int>(traits->alpha));
  format.setRedBufferSize(static_cast<int>(traits->red));
  format.setGreenBufferSize(static_cast<int>(traits->green));
  format.setBlueBufferSize(static_cast<int>(traits->blue));
  format.setDepthBufferSize(static_cast<int>(traits->depth));
  format.setStencilBufferSize(static_cast<int>(traits->stencil));
  format.setSampleBuffers(traits->sampleBuffers != 0);
  format.setSamples(static_cast<int>(traits->samples));
  // A buffer is switched on by its size: 8 alpha bits ask for an alpha channel, 0 bits ask for
  // none.
  format.setAlpha(traits->alpha > 0);
  format.setDepth(traits->depth > 0);
  format.setStencil(traits->stencil > 0);
  format.setDoubleBuffer(traits->doubleBuffer);
  format.setSwapInterval(traits->vsync ? 1 : 0);
  format.setStereo(traits->quadBufferStereo);
  return format;
}

void GraphicsWindowQt::init(QWidget* parent, const QGLWidget* shareWidget, Qt::WindowFlags flags) {
  // The cast gives null when the traits carry no window data or data of another type; a widget is
  // then created below.
  auto* windowData =
      _traits.valid() ? dynamic_cast<WindowData*>(_traits->inheritedWindowData.get()) : nullptr;
  m_widget = windowData != nullptr ? windowData->m_widget : nullptr;
  // A parent passed by the caller wins over the one in the window data.
  if (parent == nullptr && windowData != nullptr) parent = windowData->m_parent;

  m_ownsWidget = m_widget == nullptr;
  if (m_ownsWidget) {
    // A share widget passed by the caller also wins; otherwise the widget behind the traits'
    // shared context is used, if that context is a window of this class.
    if (shareWidget == nullptr && _traits->sharedContext.valid()) {
      auto* shared = dynamic_cast<GraphicsWindowQt*>(_traits->sharedContext.get());
      if (shared != nullptr) shareWidget = shared->getGLWidget();
    }
    flags |= Qt::Window | Qt::CustomizeWindowHint;
    if (_traits->windowDecoration) {
      flags |= Qt::WindowTitleHint | Qt::WindowMinMaxButtonsHint | Qt::WindowSystemMenuHint |
               Qt::WindowCloseButtonHint;
    }
    m_widget = new GLWidget(formatFromTraits(_traits.get()), parent, shareWidget, flags, false);
    m_widget->setWindowTitle(QString::fromStdString(_traits->windowName));
    m_widget->move(_traits->x, _traits->y);
  }
  if (!_traits->supportsResize) {
    // A fixed size stops the user and layouts from resizing the widget.
    m_widget->setFixedSize(_traits->width, _traits->height);
  } else {
    m_widget->move(_traits->x, _traits->y);
    m_widget->resize(_traits->width, _traits->height);
  }

  // The viewer swaps the buffers when its frame is done.
  m_widget->setAutoBufferSwap(false);
  // Without tracking, Qt sends moves only while a button is held, and separators could not light
  // up under a passing pointer.
  m_widget->setMouseTracking(true);
  m_widget->setFocusPolicy(Qt::WheelFocus);
  m_widget->setGraphicsWindow(this);
  useCursor(_traits->useCursor);

  setState(new osg::State);
  getState()->setGraphicsContext(this);
  // Contexts that share GL objects must use the same ID, since the scene graph keeps its objects
  // per context ID. The usage count is raised because this window is one more user of that ID; an
  // unshared context gets a new one.
  if (_traits->sharedContext.valid() && _traits->sharedContext->getState() != nullptr) {
    getState()->setContextID(_traits->sharedContext->getState()->getContextID());
    incrementContextIDUsageCount(getState()->getContextID());
  } else {
    getState()->setContextID(osg::GraphicsContext::createNewContextID());
  }
  getEventQueue()->syncWindowRectangleWithGraphicsContext();
}

// --- window operations ---------------------------------------------------------------------------

bool GraphicsWindowQt::setWindowRectangleImplementation(int x, int y, int width, int height) {
  if (m_widget == nullptr) return false;
  m_widget->setGeometry(x, y, width, height);
  return true;
}

// Without a widget the four outputs are left as they were, so callers should set them beforehand.
void GraphicsWindowQt::getWindowRectangle(int& x, int& y, int& width, int& height) {
  if (m_widget == nullptr) return;
  const QRect geometry = m_widget->geometry();
  x = geometry.left();
  y = geometry.top();
  width = geometry.width();
  height = geometry.height();
}

bool GraphicsWindowQt::setWindowDecorationImplementation(bool windowDecoration) {
  if (m_widget == nullptr) return false;
  // The choice is stored in the traits because getWindowDecoration() answers from there and does
  // not ask the widget.
  _traits->windowDecoration = windowDecoration;
  Qt::WindowFlags flags = Qt::Window | Qt::CustomizeWindowHint;
  if (windowDecoration) {
    flags |= Qt::WindowTitleHint | Qt::WindowMinMaxButtonsHint | Qt::WindowSystemMenuHint;
  }
  m_widget->setWindowFlags(flags);
  return true;
}

bool GraphicsWindowQt::getWindowDecoration() const { return _traits->windowDecoration; }

void GraphicsWindowQt::grabFocus() {
  if (m_widget != nullptr) m_widget->setFocus(Qt::ActiveWindowFocusReason);
}

void GraphicsWindowQt::grabFocusIfPointerInWindow() {
  if (m_widget != nullptr && m_widget->underMouse())
    m_widget->setFocus(Qt::ActiveWindowFocusReason);
}

void GraphicsWindowQt::raiseWindow() {
  if (m_widget != nullptr) m_widget->raise();
}

void GraphicsWindowQt::setWindowName(const std::string& name) {
  if (m_widget != nullptr) m_widget->setWindowTitle(QString::fromStdString(name));
}

std::string GraphicsWindowQt::getWindowName() {
  return m_widget != nullptr ? m_widget->windowTitle().toStdString() : std::string();
}

void GraphicsWindowQt::useCursor(bool cursorOn) {
  if (m_widget == nullptr) return;
  _traits->useCursor = cursorOn;
  // Hiding the pointer leaves m_currentCursor alone, so switching it on again brings back the last
  // shape chosen.
  if (cursorOn) {
    m_widget->setCursor(m_currentCursor);
  } else {
    m_widget->setCursor(Qt::BlankCursor);
  }
}

// Several scene cursors share a Qt shape, for example both side cursors and the left-right cursor;
// those not listed become the arrow.
Qt::CursorShape GraphicsWindowQt::cursorShapeFor(MouseCursor cursor) {
  switch (cursor) {
    case NoCursor:
      return Qt::BlankCursor;
    case InfoCursor:
    case SprayCursor:
      return Qt::SizeAllCursor;
    case DestroyCursor:
    case CycleCursor:
      return Qt::ForbiddenCursor;
    case HelpCursor:
      return Qt::WhatsThisCursor;
    case WaitCursor:
      return Qt::WaitCursor;
    case TextCursor:
      return Qt::IBeamCursor;
    case CrosshairCursor:
      return Qt::CrossCursor;
    case HandCursor:
      return Qt::OpenHandCursor;
    case UpDownCursor:
      return Qt::SizeVerCursor;
    case LeftRightCursor:
    case LeftSideCursor:
    case RightSideCursor:
      return Qt::SizeHorCursor;
    case TopSideCursor:
    case BottomSideCursor:
      return Qt::UpArrowCursor;
    case TopLeftCorner:
    case BottomRightCorner:
      return Qt::SizeBDiagCursor;
    case TopRightCorner:
    case BottomLeftCorner:
      return Qt::SizeFDiagCursor;
    default:  // the arrows, and the inherited cursor once unset
      return Qt::ArrowCursor;
  }
}

void GraphicsWindowQt::setCursor(MouseCursor cursor) {
  if (m_widget == nullptr) return;
  if (cursor == InheritCursor) m_widget->unsetCursor();
  m_currentCursor = QCursor(cursorShapeFor(cursor));
  m_widget->setCursor(m_currentCursor);
}

void GraphicsWindowQt::setTouchEventsEnabled(bool enabled) {
  if (m_widget != nullptr) m_widget->setTouchEventsEnabled(enabled);
}

void GraphicsWindowQt::requestWarpPointer(float x, float y) {
  if (m_widget != nullptr) {
    // The position is relative to the widget, while Qt places the pointer in screen coordinates.
    // Fractions are cut off: (10.7, 20.2) becomes (10, 20).
    QCursor::setPos(m_widget->mapToGlobal(QPoint(static_cast<int>(x), static_cast<int>(y))));
  }
}

// --- context -------------------------------------------------------------------------------------

bool GraphicsWindowQt::valid() const { return m_widget != nullptr && m_widget->isValid(); }

bool GraphicsWindowQt::realizeImplementation() {
  if (m_widget == nullptr) return false;
  // Creating the context and making it current replaces whichever context the caller was using, so
  // that one is remembered and put back afterwards. Qt returns it as const, hence the casts.
  const QGLContext* previous = QGLContext::currentContext();
  if (!valid()) m_widget->glInit();

  // The context counts as realised while it is made current for the first time.
  m_realized = true;
  const bool current = makeCurrent();
  // Cleared again at once so that a failed attempt leaves the window unrealised; success sets it
  // for good below.
  m_realized = false;
  if (!current) {
    if (previous != nullptr) const_cast<QGLContext*>(previous)->makeCurrent();
    return false;
  }

  m_realized = true;
  getEventQueue()->syncWindowRectangleWithGraphicsContext();
  if (!releaseContext()) return false;
  if (previous != nullptr) const_cast<QGLContext*>(previous)->makeCurrent();
  return true;
}

void GraphicsWindowQt::closeImplementation() {
  if (m_widget != nullptr) m_widget->close();
  m_realized = false;
}

// Callers must have checked m_widget, as it is used here without a test.
void GraphicsWindowQt::runDeferredEvents() {
  if (m_widget->hasDeferredEvents()) m_widget->processDeferredEvents();
}

bool GraphicsWindowQt::makeCurrentImplementation() {
  if (m_widget == nullptr) return false;
  // The events run first because their handlers may switch contexts; making ours current
  // afterwards ensures that the caller starts with the right one.
  runDeferredEvents();
  m_widget->makeCurrent();
  return true;
}

bool GraphicsWindowQt::releaseContextImplementation() {
  if (m_widget == nullptr) return false;
  m_widget->doneCurrent();
  return true;
}

void GraphicsWindowQt::swapBuffersImplementation() {
  if (m_widget == nullptr) return;
  // Qt leaves a swap on a window that the display does not show undefined, and the host's first
  // paint can come before the GL widget is exposed: such a frame is simply not shown.
  const QWindow* window = m_widget->windowHandle();
  // A widget with no window handle of its own cannot be asked whether it is exposed, so it is
  // swapped regardless.
  if (window == nullptr || window->isExposed()) m_widget->swapBuffers();
  runDeferredEvents();
  // A deferred event may have made another context current.
  if (QGLContext::currentContext() != m_widget->context()) m_widget->makeCurrent();
}

void GraphicsWindowQt::runOperations() {
  if (m_widget != nullptr) {
    // Operations may issue GL calls, so the deferred events are finished and the context is
    // checked before the base class runs them.
    runDeferredEvents();
    if (QGLContext::currentContext() != m_widget->context()) m_widget->makeCurrent();
  }
  osgViewer::GraphicsWindow::runOperations();
}

}  // namespace Viewra
