// The orbit camera of every pane: right drag rotates, left drag pans, the wheel zooms, F follows
// the current actor, and the centre can trace an actor's movement.
#pragma once

#include <osg/FrameStamp>
#include <osg/observer_ptr>
#include <osgGA/OrbitManipulator>

namespace Viewra {

// The follow and trace state lives in the render-state registry, shared with the character
// library. Used on the GUI thread only.
class SceneGraphCameraManipulator : public osgGA::OrbitManipulator {
 public:
  SceneGraphCameraManipulator();

  const char* className() const override { return "SceneGraphCameraManipulator"; }

  // The viewer's frame stamp: the trace movement is applied once per frame it counts. Without one,
  // the centre never traces.
  void setFrameStamp(const osg::FrameStamp* frameStamp);

  osg::Matrixd getMatrix() const override;
  // Brings the centre up to date with the render-state registry first: the trace movement once per
  // frame, else the current actor's position while following it.
  osg::Matrixd getInverseMatrix() const override;
  void setNode(osg::Node* node) override;
  // A fixed home: eye (0, -1000, 300) looking at the origin, up tilted 15 degrees toward the eye's
  // side. The arguments are ignored.
  void computeHomePosition(const osg::Camera* camera = nullptr,
                           bool useBoundingBox = false) override;

 protected:
  ~SceneGraphCameraManipulator() override;

  bool handleKeyDown(const osgGA::GUIEventAdapter& ea, osgGA::GUIActionAdapter& us) override;
  bool handleKeyUp(const osgGA::GUIEventAdapter& ea, osgGA::GUIActionAdapter& us) override;
  bool handleMouseWheel(const osgGA::GUIEventAdapter& ea, osgGA::GUIActionAdapter& us) override;
  bool performMovementLeftMouseButton(double eventTimeDelta, double dx, double dy) override;
  bool performMovementMiddleMouseButton(double eventTimeDelta, double dx, double dy) override;
  bool performMovementRightMouseButton(double eventTimeDelta, double dx, double dy) override;

 private:
  void updateCenterFromSharedState();

  osg::observer_ptr<const osg::FrameStamp> m_frameStamp;
  bool m_traced = false;  // the trace movement was applied in m_tracedFrame
  unsigned int m_tracedFrame = 0;
};

}  // namespace Viewra
