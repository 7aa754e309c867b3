#include "animora/joint_pose.h"

#include <osg/Math>
#include <osg/Quat>

namespace Animora {
namespace {

bool isPosition(Channel channel) { return channel <= Channel::Zposition; }

// The BVH axis of a channel (0 x, 1 y, 2 z).
int axisOf(Channel channel) {
  return isPosition(channel) ? static_cast<int>(channel)
                             : static_cast<int>(channel) - static_cast<int>(Channel::Xrotation);
}

// The scene's direction of a BVH rotation axis.
const osg::Vec3d& sceneAxis(int bvhAxis) {
  static const osg::Vec3d axes[3] = {osg::Vec3d(1, 0, 0), osg::Vec3d(0, 0, 1),
                                     osg::Vec3d(0, -1, 0)};
  return axes[bvhAxis];
}

}  // namespace

osg::Matrixd poseJoint(const JointLayout& layout, const osg::Vec3d& sceneOffset,
                       const float* values, bool withPositions) {
  const Channel* channels = withPositions ? layout.withPositions.data() : layout.rotations.data();
  const int count = withPositions ? 6 : 3;
  osg::Vec3d bvhPosition;
  bool hasPosition = false;
  // Row vectors apply the innermost rotation first: the product runs R3 R2 R1 in OpenSceneGraph's
  // order, so each later channel goes in front.
  osg::Quat rotation;
  for (int i = 0; i < count; ++i) {
    const Channel channel = channels[i];
    const double value = static_cast<double>(values[i]);
    if (isPosition(channel)) {
      bvhPosition[axisOf(channel)] = value;
      hasPosition = true;
    } else {
      rotation = osg::Quat(osg::DegreesToRadians(value), sceneAxis(axisOf(channel))) * rotation;
    }
  }
  osg::Matrixd pose;
  pose.makeRotate(rotation);
  pose.setTrans(hasPosition ? bvhToScene(bvhPosition) : sceneOffset);
  return pose;
}

}  // namespace Animora
