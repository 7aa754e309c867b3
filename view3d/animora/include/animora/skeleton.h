// The motion skeleton of an actor's character: bones under one skeleton node.
#pragma once

#include <osgAnimation/Bone>
#include <osgAnimation/Skeleton>

#include "animora/animora_export.h"

namespace Animora {

// The top of a motion skeleton. Its bones' skeleton-space matrices are relative to it; it keeps
// the identity matrix, so that the skeleton's frame is the frame of the node above it (the scene's
// axes: Z up, centimetres).
class ANIMORA_EXPORT Skeleton : public osgAnimation::Skeleton {
 public:
  Skeleton();
  Skeleton(const Skeleton& other, const osg::CopyOp& copyop = osg::CopyOp::SHALLOW_COPY);
  META_Node(Animora, Skeleton);

 protected:
  ~Skeleton() override;
};

// One joint of a motion skeleton, hung under its parent bone (or the skeleton, for the root).
// Its own matrix places it relative to its parent; its matrix in skeleton space relative to the
// skeleton. Right after the skeleton is read, the skeleton-space matrix holds the bone's offset
// from its parent joint, from which the character fitting measures the bones; from the first
// update traversal on it holds the posed bone (see UpdateBone). The inverse bind matrix is the
// inverse of the bone's place in the skeleton in the pose the hierarchy text describes.
class ANIMORA_EXPORT Bone : public osgAnimation::Bone {
 public:
  explicit Bone(const std::string& name = "");
  Bone(const Bone& other, const osg::CopyOp& copyop = osg::CopyOp::SHALLOW_COPY);
  META_Node(Animora, Bone);

  // The bone this one hangs under; null for a root bone. A bone has one parent (osgAnimation's
  // rule); unlike osgAnimation::Bone::getBoneParent this copies nothing, as it runs for every
  // bone in every update.
  Bone* parentBone() const;

 protected:
  ~Bone() override;
};

}  // namespace Animora
