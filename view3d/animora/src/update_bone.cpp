/*
 * Stores a bone's local pose and, in the update traversal, writes it to the bone as its own matrix
 * and its skeleton-space matrix.
 */
#include "animora/update_bone.h"

#include <osg/NodeVisitor>

#include "animora/skeleton.h"

namespace Animora {

UpdateBone::UpdateBone() = default;
UpdateBone::UpdateBone(const osg::Matrixd& pose) : m_pose(pose) {}
UpdateBone::UpdateBone(const UpdateBone& other, const osg::CopyOp& copyop)
    : osg::Object(other, copyop),
      osg::Callback(other, copyop),
      osg::NodeCallback(other, copyop),
      m_pose(other.m_pose) {}
UpdateBone::~UpdateBone() = default;

void UpdateBone::ApplyOtherMatrix(const UpdateBone& other) { m_pose = other.m_pose; }

void UpdateBone::operator()(osg::Node* node, osg::NodeVisitor* visitor) {
  if (visitor != nullptr && visitor->getVisitorType() == osg::NodeVisitor::UPDATE_VISITOR) {
    if (auto* bone = dynamic_cast<Bone*>(node)) {
      bone->setMatrix(m_pose);
      const Bone* parent = bone->parentBone();
      // Row vectors put the local pose on the left and the parent's matrix on the right.
      bone->setMatrixInSkeletonSpace(parent != nullptr ? m_pose * parent->getMatrixInSkeletonSpace()
                                                       : m_pose);
    }
  }
  // Must follow the matrices above: the child bones read this bone's skeleton-space matrix during
  // the traversal.
  traverse(node, visitor);
}

}  // namespace Animora
