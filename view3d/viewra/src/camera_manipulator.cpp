/*
 * Turns mouse and key input into orbit camera movement and lets the registry move the orbit
 * centre. Input handlers change the centre, distance and rotation or switch following on and off.
 * Each request for the view matrix first passes through updateCenterFromSharedState, where tracing
 * takes precedence over following. The frame stamp must be set for tracing to work, since it tells
 * repeated requests within one frame apart.
 */
#include "camera_manipulator.h"

#include <osg/Quat>
#include <osg/Vec3f>

#include "shared_state_access.h"
#include "statura/viewra_state_manager.h"

namespace Viewra {

namespace {

bool isFollowKey(const osgGA::GUIEventAdapter& ea) {
  return ea.getKey() == 'f' || ea.getKey() == 'F';
}

}  // namespace

// SET_CENTER_ON_WHEEL_FORWARD_MOVEMENT is not among these flags, so the wheel zooms about the
// present centre unless the flags are changed later. With throwing off, the camera stops when the
// drag ends.
SceneGraphCameraManipulator::SceneGraphCameraManipulator()
    : osgGA::OrbitManipulator(UPDATE_MODEL_SIZE | PROCESS_MOUSE_WHEEL) {
  setAllowThrow(false);
}

SceneGraphCameraManipulator::~SceneGraphCameraManipulator() = default;

void SceneGraphCameraManipulator::setFrameStamp(const osg::FrameStamp* frameStamp) {
  m_frameStamp = frameStamp;
  // A camera made during a frame has not seen that frame's movement, but it also starts at home:
  // tracing starts with the next frame.
  m_traced = frameStamp != nullptr;
  m_tracedFrame = frameStamp != nullptr ? frameStamp->getFrameNumber() : 0;
}

osg::Matrixd SceneGraphCameraManipulator::getMatrix() const {
  // Camera to world, applied left to right: back from the centre by the distance, turned, then
  // moved to the centre. Unlike getInverseMatrix, this does not refresh the centre first.
  return osg::Matrixd::translate(0., 0., _distance) * osg::Matrixd::rotate(_rotation) *
         osg::Matrixd::translate(_center);
}

osg::Matrixd SceneGraphCameraManipulator::getInverseMatrix() const {
  // The scene graph asks for the view matrix through this const call; the centre is the one piece
  // of camera state it follows from the registry.
  const_cast<SceneGraphCameraManipulator*>(this)->updateCenterFromSharedState();
  // The same steps undone in reverse order; the orbit centre itself lands at (0, 0, -distance) in
  // front of the camera.
  return osg::Matrixd::translate(-_center) * osg::Matrixd::rotate(_rotation.inverse()) *
         osg::Matrixd::translate(0., 0., -_distance);
}

// The trace matrix holds the traced actor's movement of one frame. The view matrix is asked for
// more than once per frame (update, cull, event handling), so the movement is applied only on the
// first call of each frame.
void SceneGraphCameraManipulator::updateCenterFromSharedState() {
  const ViewraState::ViewraStateManager& state = *ViewraState::ViewraStateManager::instance();
  if (state.getCameraTraceState()) {
    osg::ref_ptr<const osg::FrameStamp> frameStamp;
    // The stamp is observed, not owned, so it may be gone. The centre then stays put, and
    // following is not tried either while tracing is on.
    if (!m_frameStamp.lock(frameStamp)) return;
    const unsigned int frame = frameStamp->getFrameNumber();
    // A movement of 2 units requested three times in one frame moves the centre by 2, not 6. The
    // flag is needed beside the number because 0 can be a real frame number.
    if (m_traced && m_tracedFrame == frame) return;
    m_traced = true;
    m_tracedFrame = frame;
    _center += state.getCameraTraceMatrix().getTrans();
  } else if (state.getCameraFollowActorRotate()) {
    // This is an absolute position, so setting it several times in a frame does no harm and needs
    // no frame check.
    const osg::Vec3d actor = state.getCurActorPosition();
    _center.set(static_cast<float>(actor.x()), static_cast<float>(actor.y()),
                static_cast<float>(actor.z()));
  }
}

void SceneGraphCameraManipulator::setNode(osg::Node* node) {
  osgGA::OrbitManipulator::setNode(node);
  // Sets the fixed home even when the base class is not computing homes automatically.
  computeHomePosition();
}

void SceneGraphCameraManipulator::computeHomePosition(const osg::Camera* /*camera*/,
                                                      bool /*useBoundingBox*/) {
  // Gives about (0, 0.26, 0.97), nearly at right angles to the downward line of sight from the
  // home eye.
  osg::Vec3f up =
      osg::Quat(osg::DegreesToRadians(-15.0), osg::Vec3d(1., 0., 0.)) * osg::Vec3d(0., 0., 1.);
  up.normalize();
  // Passing the current automatic-home setting back keeps it unchanged.
  setHomePosition(osg::Vec3d(0., -1000., 300.), osg::Vec3d(0., 0., 0.), osg::Vec3d(up),
                  getAutoComputeHomePosition());
}

bool SceneGraphCameraManipulator::handleKeyDown(const osgGA::GUIEventAdapter& ea,
                                                osgGA::GUIActionAdapter& /*us*/) {
  if (isFollowKey(ea)) SharedStateAccess::setCameraFollowActorRotate(true);
  // Returning false leaves the key unhandled, so other handlers can still use it.
  return false;
}

bool SceneGraphCameraManipulator::handleKeyUp(const osgGA::GUIEventAdapter& ea,
                                              osgGA::GUIActionAdapter& /*us*/) {
  if (isFollowKey(ea)) SharedStateAccess::setCameraFollowActorRotate(false);
  return false;
}

bool SceneGraphCameraManipulator::handleMouseWheel(const osgGA::GUIEventAdapter& ea,
                                                   osgGA::GUIActionAdapter& us) {
  const osgGA::GUIEventAdapter::ScrollingMotion motion = ea.getScrollingMotion();
  if (_flags & SET_CENTER_ON_WHEEL_FORWARD_MOVEMENT) {
    // Which scroll direction counts as forward depends on the sign of the zoom factor.
    const bool forward = (motion == osgGA::GUIEventAdapter::SCROLL_DOWN && _wheelZoomFactor > 0.) ||
                         (motion == osgGA::GUIEventAdapter::SCROLL_UP && _wheelZoomFactor < 0.);
    if (forward) {
      if (getAnimationTime() <= 0.) {
        setCenterByMousePointerIntersection(ea, us);
      } else if (!isAnimating()) {
        startAnimationByMousePointerIntersection(ea, us);
      }
    }
  }
  switch (motion) {
    case osgGA::GUIEventAdapter::SCROLL_UP:
      // The distance is scaled by 1 plus the first argument: with a factor of 0.1, scrolling up
      // takes 1000 to 900 and scrolling down takes it to 1100.
      zoomModel(static_cast<float>(-_wheelZoomFactor), true);
      break;
    case osgGA::GUIEventAdapter::SCROLL_DOWN:
      zoomModel(static_cast<float>(_wheelZoomFactor), true);
      break;
    default:
      return false;
  }
  us.requestRedraw();
  us.requestContinuousUpdate(isAnimating() || _thrown);
  return true;
}

bool SceneGraphCameraManipulator::performMovementLeftMouseButton(double eventTimeDelta, double dx,
                                                                 double dy) {
  // Following must end here, or the next view matrix would put the centre back on the actor and
  // undo the pan.
  SharedStateAccess::setCameraFollowActorRotate(false);
  // Scaling by distance keeps the pan in step with the picture at near and far zoom. At distance
  // 1000, without a throw, a dx of 0.1 moves the centre by -30.
  const float scale = -0.3f * static_cast<float>(_distance) * getThrowScale(eventTimeDelta);
  panModel(static_cast<float>(dx) * scale, static_cast<float>(dy) * scale);
  return true;
}

bool SceneGraphCameraManipulator::performMovementMiddleMouseButton(double /*eventTimeDelta*/,
                                                                   double /*dx*/, double /*dy*/) {
  // Reports the drag as handled without moving, which keeps the base class's middle-button pan
  // from running.
  return true;
}

bool SceneGraphCameraManipulator::performMovementRightMouseButton(double eventTimeDelta, double dx,
                                                                  double dy) {
  // The base class rotates on the left button; this borrows it for the right.
  return osgGA::OrbitManipulator::performMovementLeftMouseButton(eventTimeDelta, dx, dy);
}

}  // namespace Viewra
