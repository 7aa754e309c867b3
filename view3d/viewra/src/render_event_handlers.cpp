/*
 * Each handler picks out one kind of event and returns false for the others, leaving them to the
 * remaining handlers.
 */
#include "render_event_handlers.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QWidget>

#include "framewell/scene_cfg_share.h"
#include "taskora/render_msg.h"

namespace Viewra {

bool RenderMsgEventHandler::handle(const osgGA::GUIEventAdapter& ea,
                                   osgGA::GUIActionAdapter& /*aa*/, osg::Object* /*object*/,
                                   osg::NodeVisitor* /*visitor*/) {
  if (ea.getEventType() != osgGA::GUIEventAdapter::USER) return false;
  const auto* message = dynamic_cast<const Taskora::RenderMsg*>(ea.getUserData());
  if (message == nullptr) return false;
  Taskora::TaskCommand& command = message->GetCommand();
  command.ProcessExec();
  // Set only after ProcessExec has returned, so the end state never shows while the command is
  // still running.
  command.setExecEndState(true);
  return true;
}

bool QtEscKeyEventHandler::handle(const osgGA::GUIEventAdapter& ea, osgGA::GUIActionAdapter& /*aa*/,
                                  osg::Object* /*object*/, osg::NodeVisitor* /*visitor*/) {
  if (ea.getEventType() != osgGA::GUIEventAdapter::KEYDOWN ||
      ea.getKey() != osgGA::GUIEventAdapter::KEY_Escape) {
    return false;
  }
  QWidget* window = Framewell::SceneCfgShare::instance()->getRenderWindowQTSingleThread();
  if (window != nullptr) {
    // Posting queues the key press for Qt's event loop instead of handling it inside this call. Qt
    // takes ownership of the event, so it must be allocated with new and not deleted here.
    QCoreApplication::postEvent(
        window, new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier, QString()));
  }
  return false;
}

}  // namespace Viewra
