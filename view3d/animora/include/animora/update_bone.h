// The update callback of a motion-skeleton bone.
#pragma once

#include <osg/Matrixd>
#include <osg/NodeCallback>

#include "animora/animora_export.h"

namespace Animora {

// Holds a bone's pose relative to its parent bone, which the bone's animation sets from the
// actor's frames, and applies it in every update traversal: the bone's own matrix becomes the
// pose and its skeleton-space matrix the pose followed by the parent's skeleton-space matrix. The
// traversal reaches a parent before its children, so a skeleton is posed top down in one pass.
// Until a frame arrives the pose is the bone's offset from its parent.
//
// Threads: the render window's thread only (the animation and the update traversal run there).
class ANIMORA_EXPORT UpdateBone : public osg::NodeCallback {
 public:
  UpdateBone();
  explicit UpdateBone(const osg::Matrixd& pose);
  UpdateBone(const UpdateBone& other, const osg::CopyOp& copyop = osg::CopyOp::SHALLOW_COPY);
  META_Object(Animora, UpdateBone);

  void setLocalMatrix(const osg::Matrixd& pose) { m_pose = pose; }
  const osg::Matrixd& getLocalMatrix() const { return m_pose; }

  // Takes over the pose of another bone's callback, so that a rebuilt character starts where the
  // one it replaces stood until its own frames arrive.
  void ApplyOtherMatrix(const UpdateBone& other);

  // Acts on an update visitor and an Animora::Bone only; always continues the traversal.
  void operator()(osg::Node* node, osg::NodeVisitor* visitor) override;

 protected:
  ~UpdateBone() override;

 private:
  osg::Matrixd m_pose;  // relative to the parent bone, scene axes (Z up), centimetres
};

}  // namespace Animora
