// Finishes every frame of the scene graph just before its buffers swap: paints the pane separators
// over it, and hands a copy to a grab that is waiting for one.
#pragma once

#include <osg/GraphicsContext>

#include <QPointer>

namespace osg {
class State;
}

namespace Viewra {

class GLWidget;

// Installed as the swap callback of the GL widget's graphics window; runs on the GUI thread with
// the context current.
class FrameSwapCallback : public osg::GraphicsContext::SwapCallback {
 public:
  explicit FrameSwapCallback(GLWidget* widget) : m_widget(widget) {}
  void swapBuffersImplementation(osg::GraphicsContext* context) override;

 private:
  QPointer<GLWidget> m_widget;
};

// The scene graph leaves its own GL state behind (buffers, programs, modes); the painter expects
// OpenGL's defaults. Call with the context current, before and after painting.
void handGlStateToPainter(osg::State& state);
void takeGlStateBackFromPainter(osg::State& state);

}  // namespace Viewra
