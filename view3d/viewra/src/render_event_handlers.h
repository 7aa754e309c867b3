// Event handlers the render window puts on its views.
#pragma once

#include <osgGA/GUIEventHandler>

namespace Viewra {

// Main view only: runs a task command that reaches the view as the user data (a render message) of
// a user event.
class RenderMsgEventHandler : public osgGA::GUIEventHandler {
 public:
  bool handle(const osgGA::GUIEventAdapter& ea, osgGA::GUIActionAdapter& aa, osg::Object* object,
              osg::NodeVisitor* visitor) override;
  using osgGA::GUIEventHandler::handle;
};

// Every view: hands the Escape key to the render window as a Qt key press, so that the host can
// leave full screen. The scene graph's own handling of the key goes on.
class QtEscKeyEventHandler : public osgGA::GUIEventHandler {
 public:
  bool handle(const osgGA::GUIEventAdapter& ea, osgGA::GUIActionAdapter& aa, osg::Object* object,
              osg::NodeVisitor* visitor) override;
  using osgGA::GUIEventHandler::handle;
};

}  // namespace Viewra
