// How a BVH joint's frame values become its pose in the scene.
#pragma once

#include <osg/Matrixd>
#include <osg/Vec3d>

#include <array>
#include <cstdint>

#include "animora/animora_export.h"

namespace Animora {

// One channel of a BVH joint, as a CHANNELS line names it.
enum class Channel : std::uint8_t {
  Xposition,
  Yposition,
  Zposition,
  Xrotation,
  Yrotation,
  Zrotation,
};

// The order of one joint's values in a frame. A frame with displacement gives every joint six
// values in the order of withPositions; a frame without gives the root six and every other joint
// three in the order of rotations.
struct JointLayout {
  std::array<Channel, 6> withPositions{Channel::Xposition, Channel::Yposition, Channel::Zposition,
                                       Channel::Yrotation, Channel::Xrotation, Channel::Zrotation};
  std::array<Channel, 3> rotations{Channel::Yrotation, Channel::Xrotation, Channel::Zrotation};
};

// The BVH's axes (Y up) turned to the scene's (Z up) by a quarter turn about x: (x, y, z) becomes
// (x, -z, y). Offsets, positions and rotation axes all take this turn.
inline osg::Vec3d bvhToScene(const osg::Vec3d& v) { return osg::Vec3d(v.x(), -v.z(), v.y()); }

// A joint's matrix relative to its parent, in the scene's axes and OpenSceneGraph's row-vector
// convention, from its values (centimetres and degrees, BVH axes): the position channels, when
// the values carry them, replace the offset from the parent (given in scene axes); the rotation
// channels are applied as BVH reads them, the rotation about the first channel's axis outermost
// (R = R1 R2 R3 on column vectors). values holds six values when withPositions is set, else three
// rotations.
ANIMORA_EXPORT osg::Matrixd poseJoint(const JointLayout& layout, const osg::Vec3d& sceneOffset,
                                      const float* values, bool withPositions);

}  // namespace Animora
