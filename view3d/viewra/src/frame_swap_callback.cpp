#include "frame_swap_callback.h"

#include <osg/GL>
#include <osg/GLExtensions>
#include <osg/State>

#include "easy_spliter_helper.h"
#include "gl_widget.h"

namespace Viewra {

void handGlStateToPainter(osg::State& state) {
  // Back to the scene graph's defaults, then to no buffer, array or program at all.
  state.popAllStateSets();
  state.apply();
  state.disableAllVertexArrays();
  state.unbindVertexBufferObject();
  state.unbindElementBufferObject();
  state.unbindVertexArrayObject();
  state.setActiveTextureUnit(0);
  if (const osg::GLExtensions* extensions = state.get<osg::GLExtensions>()) {
    if (extensions->isGlslSupported) extensions->glUseProgram(0);
  }
  state.setLastAppliedProgramObject(nullptr);
  glDisable(GL_CULL_FACE);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_POLYGON_OFFSET_FILL);
  glDisable(GL_TEXTURE_2D);
  glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
}

void takeGlStateBackFromPainter(osg::State& state) {
  // The painter changed GL behind the scene graph's back: it applies everything anew next frame.
  state.dirtyAllModes();
  state.dirtyAllAttributes();
  state.dirtyAllVertexArrays();
  state.setLastAppliedProgramObject(nullptr);
}

void FrameSwapCallback::swapBuffersImplementation(osg::GraphicsContext* context) {
  EasySpliterHelper* paneList = m_widget ? m_widget->paneList() : nullptr;
  osg::State* state = context->getState();
  if (paneList != nullptr && !paneList->separators().empty() && state != nullptr) {
    handGlStateToPainter(*state);
    paneList->paintSeparators();
    context->makeCurrent();
    takeGlStateBackFromPainter(*state);
  }
  // The back buffer holds the finished frame only until the swap.
  if (m_widget && m_widget->frameGrabRequested()) m_widget->grabFinishedFrame();
  context->swapBuffersImplementation();
}

}  // namespace Viewra
