// The scene graph's graphics window over a GL widget: its rendering context is the widget's.
#pragma once

#include <osg/GraphicsContext>
#include <osgViewer/GraphicsWindow>

#include <QCursor>
#include <QGLFormat>

class QWidget;
class QGLWidget;

namespace Viewra {

class GLWidget;

// Created, realised, drawn through and closed on the GUI thread (the viewer is single-threaded).
class GraphicsWindowQt : public osgViewer::GraphicsWindow {
 public:
  // What traits may carry to hand the window an existing widget or a parent for a new one.
  class WindowData : public osg::Referenced {
   public:
    explicit WindowData(GLWidget* widget = nullptr, QWidget* parent = nullptr)
        : m_widget(widget), m_parent(parent) {}
    GLWidget* m_widget;
    QWidget* m_parent;
  };

  // Uses the traits' widget when they carry one, else makes (and then owns) a GL widget of its own.
  GraphicsWindowQt(osg::GraphicsContext::Traits* traits, QWidget* parent = nullptr,
                   const QGLWidget* shareWidget = nullptr, Qt::WindowFlags flags = {});

  bool isSameKindAs(const osg::Object* object) const override {
    return dynamic_cast<const GraphicsWindowQt*>(object) != nullptr;
  }
  const char* libraryName() const override { return "Viewra"; }
  const char* className() const override { return "GraphicsWindowQt"; }

  GLWidget* getGLWidget() { return m_widget; }
  const GLWidget* getGLWidget() const { return m_widget; }
  bool ownsWidget() const { return m_ownsWidget; }
  // Forgets the widget, which is going away.
  void detachWidget() { m_widget = nullptr; }

  // The GL format the traits ask for.
  static QGLFormat formatFromTraits(const osg::GraphicsContext::Traits* traits);

  bool setWindowRectangleImplementation(int x, int y, int width, int height) override;
  void getWindowRectangle(int& x, int& y, int& width, int& height) override;
  bool setWindowDecorationImplementation(bool windowDecoration) override;
  bool getWindowDecoration() const override;
  void grabFocus() override;
  void grabFocusIfPointerInWindow() override;
  void raiseWindow() override;
  void setWindowName(const std::string& name) override;
  std::string getWindowName() override;
  void useCursor(bool cursorOn) override;
  void setCursor(MouseCursor cursor) override;
  void setTouchEventsEnabled(bool enabled);

  bool valid() const override;
  bool realizeImplementation() override;
  bool isRealizedImplementation() const override { return m_realized; }
  void closeImplementation() override;
  bool makeCurrentImplementation() override;
  bool releaseContextImplementation() override;
  void swapBuffersImplementation() override;
  void runOperations() override;
  void requestWarpPointer(float x, float y) override;

  // The Qt cursor that a scene-graph cursor value shows.
  static Qt::CursorShape cursorShapeFor(MouseCursor cursor);

 protected:
  ~GraphicsWindowQt() override;

 private:
  void init(QWidget* parent, const QGLWidget* shareWidget, Qt::WindowFlags flags);
  void runDeferredEvents();

  GLWidget* m_widget = nullptr;
  bool m_ownsWidget = false;
  QCursor m_currentCursor;
  bool m_realized = false;
};

}  // namespace Viewra
