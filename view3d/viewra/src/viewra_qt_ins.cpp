/*
 * Serves as the entry point to the render window: one shared instance owns the window, switches
 * its rendering on and off and queues commands for it. The Change functions only put a handler
 * into the caller's command; nothing changes in the scene until that command is run, for instance
 * after pushPreFrameUpdateCmd. initalRenderIns has to come first for whatever needs the window.
 */
#include "viewra/viewra_qt_ins.h"

#include <osg/ref_ptr>

#include "commora/singleton_slot.h"
#include "layout_cmd_handlers.h"
#include "render_window.h"
#include "scene_cmd_handlers.h"
#include "taskora/task_command.h"

namespace Viewra {

namespace {

Commora::SingletonSlot<ViewraQTIns> g_instance;

}  // namespace

ViewraQTIns* ViewraQTIns::instance() {
  return g_instance.get([] { return new ViewraQTIns; });
}

void ViewraQTIns::releaseIns() {
  g_instance.release([](ViewraQTIns* instance) { delete instance; });
}

ViewraQTIns::ViewraQTIns() = default;

// Deleting a null pointer does nothing, so an instance that never made a window can be destroyed
// too.
ViewraQTIns::~ViewraQTIns() { delete m_renderWindow.data(); }

bool ViewraQTIns::initalRenderIns(QWidget* parent) {
  // An existing window is kept, whatever parent is passed now.
  if (m_renderWindow != nullptr) return true;
  // Without a parent there is nothing to fill: nothing is made, and a later call may try again.
  if (parent == nullptr) return false;
  m_renderWindow =
      new QTWidgetRenderSingleThread(parent, {}, osgViewer::ViewerBase::SingleThreaded);
  m_renderWindow->show();
  if (!m_renderWindow->initialize()) return false;
  m_renderWindow->show();
  return true;
}

bool ViewraQTIns::pushPreFrameUpdateCmd(Taskora::TaskCommand* command) {
  return m_renderWindow != nullptr && m_renderWindow->pushPreFrameUpdateCmd(command);
}

bool ViewraQTIns::EnableRenderUpdate() {
  if (m_renderWindow == nullptr) return false;
  m_renderWindow->setRenderEnabled(true);
  return true;
}

bool ViewraQTIns::DisableRenderUpdate() {
  if (m_renderWindow == nullptr) return false;
  m_renderWindow->setRenderEnabled(false);
  return true;
}

bool ViewraQTIns::ViewResize(int /*width*/, int /*height*/) { return m_renderWindow != nullptr; }

// Makes and queues its own command, unlike the Change functions. Without a window the command is
// dropped with its ref_ptr, and the answer is still true.
bool ViewraQTIns::ViewResize() {
  osg::ref_ptr<Taskora::TaskCommand> command = new Taskora::TaskCommand;
  command->setCmdExcImp(new ViewSizeChangeExcHandler);
  if (m_renderWindow != nullptr) m_renderWindow->pushPreFrameUpdateCmd(command.get());
  return true;
}

bool ViewraQTIns::ChangeViewLayout(Commora::ViewLayout layout, Taskora::TaskCommand* command) {
  // The window is needed here because the handler takes its pixel ratio.
  if (command == nullptr || m_renderWindow == nullptr) return false;
  command->setCmdExcImp(
      new ViewControlForQTCmdExcHandler(layout, m_renderWindow->devicePixelRatioAtStart()));
  return true;
}

bool ViewraQTIns::ChangeGroundVisible(bool visible, Taskora::TaskCommand* command) {
  // The null test comes first, so no handler is allocated without a command to take it. The
  // handler derives three ids from its first one: 8, 9 and 10 here, 11 to 13 for the shadows.
  return command != nullptr && command->setCmdExcImp(new GroundCmdExcHandler(visible));
}

bool ViewraQTIns::ChangeShadowVisible(bool visible, Taskora::TaskCommand* command) {
  return command != nullptr && command->setCmdExcImp(new ShadowCmdExcHandler(visible));
}

bool ViewraQTIns::ChangeOriginMarkerVisible(bool visible, Taskora::TaskCommand* command) {
  return command != nullptr && command->setCmdExcImp(new OriginMakerCmdExcHandler(visible));
}

bool ViewraQTIns::ChangeCenterOfMassShow(bool show, Taskora::TaskCommand* command) {
  return command != nullptr && command->setCmdExcImp(new CenterOfMassShowCmdExcHandler(show));
}

}  // namespace Viewra
