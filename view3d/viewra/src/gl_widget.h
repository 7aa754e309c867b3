// The OpenGL widget the scene is drawn into: turns Qt's input into scene-graph events and draws and
// drags the separators between the view panes.
#pragma once

#include <QColor>
#include <QEvent>
#include <QGLWidget>
#include <QImage>
#include <deque>
#include <memory>
#include <mutex>
#include <set>

#include "redraw_provider.h"

class QGestureEvent;
class QInputEvent;

namespace Viewra {

class GraphicsWindowQt;
class EasySpliter;
class EasySpliterItem;
class EasySpliterHelper;

// Lives on the GUI thread. Mouse positions reach the scene graph in device pixels (widget pixels
// times the device pixel ratio) and the pane list in widget pixels.
class GLWidget : public QGLWidget, public IRedrawProvider {
  Q_OBJECT

 public:
  GLWidget(const QGLFormat& format, QWidget* parent = nullptr,
           const QGLWidget* shareWidget = nullptr, Qt::WindowFlags flags = {},
           bool forwardKeyEvents = false);
  ~GLWidget() override;

  void setGraphicsWindow(GraphicsWindowQt* window) { m_graphicsWindow = window; }
  GraphicsWindowQt* getGraphicsWindow() const { return m_graphicsWindow; }

  bool getForwardKeyEvents() const { return m_forwardKeyEvents; }
  void setForwardKeyEvents(bool forward) { m_forwardKeyEvents = forward; }
  bool getTouchEventsEnabled() const { return m_touchEventsEnabled; }
  // Grabs or releases the pinch gesture when the setting changes.
  void setTouchEventsEnabled(bool enabled);
  double devicePixelRatioAtStart() const { return m_devicePixelRatio; }

  // Sets the separator colours, makes the root item covering the widget and the pane list, and
  // registers both (with no root splitter) in the scene registry.
  bool initPaneLayout();
  EasySpliterHelper* paneList() const { return m_paneList.get(); }
  EasySpliterItem* rootItem() const;
  QColor separatorColor() const { return m_separatorColor; }
  QColor highlightedSeparatorColor() const { return m_highlightedSeparatorColor; }
  bool isDragging() const { return m_dragging; }

  // Show, hide and parent-change events wait here until the scene graph next makes the context
  // current, so that the widget's own handling of them never runs in the middle of a frame.
  bool hasDeferredEvents() const;
  void processDeferredEvents();

  // A copy of the next finished frame (separators included), in device pixels: request it, let a
  // frame be drawn, then take it (a null image when no frame was drawn meanwhile).
  void requestFrameGrab() { m_frameGrabRequested = true; }
  bool frameGrabRequested() const { return m_frameGrabRequested; }
  void grabFinishedFrame();
  QImage takeFrameGrab();

  // IRedrawProvider
  void drawSeparatorLine(bool highlighted, int penWidth, int x1, int y1, int x2, int y2) override;
  void setViewSizeDirty(bool dirty) override;
  void setDragging(bool dragging) override;

 protected:
  bool event(QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void moveEvent(QMoveEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void keyReleaseEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  // The scene graph draws the frames; a repaint only asks it for one.
  void glDraw() override;
  bool gestureEvent(QGestureEvent* event);

 private:
  friend class GraphicsWindowQt;  // sets up buffer swapping and the GL context

  enum class MouseButtonEvent { Press, Release, DoubleClick };

  void setKeyboardModifiers(QInputEvent* event);
  void sendMouseButton(QMouseEvent* event, MouseButtonEvent kind);
  void deferEvent(QEvent::Type type);

  GraphicsWindowQt* m_graphicsWindow = nullptr;  // not owned

  mutable std::mutex m_deferredLock;          // guards the two members below
  std::deque<QEvent::Type> m_deferredEvents;  // oldest first
  std::set<QEvent::Type> m_deferredTypes;     // the types in the queue, each at most once

  bool m_touchEventsEnabled = false;
  bool m_forwardKeyEvents;
  double m_devicePixelRatio;
  QColor m_separatorColor;
  QColor m_highlightedSeparatorColor;
  std::unique_ptr<EasySpliter> m_rootItem;
  std::unique_ptr<EasySpliterHelper> m_paneList;
  bool m_dragging = false;
  bool m_frameGrabRequested = false;
  QImage m_frameGrab;
};

}  // namespace Viewra
