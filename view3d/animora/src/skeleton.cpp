/*
 * Constructs and copies the skeleton's node types and finds a bone's parent bone.
 */
#include "animora/skeleton.h"

namespace Animora {

Skeleton::Skeleton() = default;
Skeleton::Skeleton(const Skeleton& other, const osg::CopyOp& copyop)
    : osgAnimation::Skeleton(other, copyop) {}
Skeleton::~Skeleton() = default;

Bone::Bone(const std::string& name) : osgAnimation::Bone(name) {}
Bone::Bone(const Bone& other, const osg::CopyOp& copyop) : osgAnimation::Bone(other, copyop) {}
Bone::~Bone() = default;

Bone* Bone::parentBone() const {
  if (getNumParents() == 0) return nullptr;
  // The cast yields null when the parent is not a Bone, as for a root bone under the Skeleton.
  return dynamic_cast<Bone*>(const_cast<osg::Group*>(getParent(0)));
}

}  // namespace Animora
