#include "readora/reader_writer_bvh.h"

#include <osg/Group>

#include <vector>

#include "animora/animation.h"
#include "animora/skeleton.h"
#include "animora/update_bone.h"
#include "bvh_hierarchy.h"

namespace Readora {
namespace {

// A new bone at its offset: the offset is its pose, its matrix and, until the first update, its
// skeleton-space matrix; inSkeleton becomes its place in the skeleton in the text's pose, which
// the inverse bind matrix undoes.
osg::ref_ptr<Animora::Bone> makeBone(const std::string& name, const osg::Vec3d& sceneOffset,
                                     const osg::Matrixd& parentInSkeleton,
                                     osg::ref_ptr<Animora::UpdateBone>& pose,
                                     osg::Matrixd& inSkeleton) {
  const osg::Matrixd offset = osg::Matrixd::translate(sceneOffset);
  inSkeleton = offset * parentInSkeleton;
  osg::ref_ptr<Animora::Bone> bone = new Animora::Bone(name);
  bone->setMatrix(offset);
  bone->setMatrixInSkeletonSpace(offset);
  bone->setInvBindMatrixInSkeletonSpace(osg::Matrixd::inverse(inSkeleton));
  pose = new Animora::UpdateBone(offset);
  bone->setUpdateCallback(pose);
  return bone;
}

}  // namespace

bool ReaderWriterBVH::readBVHNode(const std::string& text, const osgDB::Options* /*options*/,
                                  osg::Node*& node, Animora::Animation*& animation,
                                  const std::string& name, bool prefixBoneNames) {
  node = nullptr;
  animation = nullptr;
  std::vector<BvhJoint> joints;
  if (!parseBvhHierarchy(text, joints).empty()) return false;

  const std::string prefix = prefixBoneNames ? name + "#" : std::string();
  osg::ref_ptr<osg::Group> group = new osg::Group;
  group->setName(name);
  osg::ref_ptr<Animora::Skeleton> skeleton = new Animora::Skeleton;
  skeleton->setName("Skeleton");
  group->addChild(skeleton);
  osg::ref_ptr<Animora::Animation> result = new Animora::Animation;
  result->setId(name);

  // Parents come before their children, so each bone's parent exists when the bone is made.
  // Every bone's children end up in this order: its child bones, its end site, its contact marker.
  const std::size_t count = joints.size();
  std::vector<osg::ref_ptr<Animora::Bone>> bones(count);
  std::vector<osg::ref_ptr<Animora::UpdateBone>> poses(count);
  std::vector<osg::Matrixd> inSkeleton(count);  // each bone's place in the text's pose
  for (std::size_t i = 0; i < count; ++i) {
    const BvhJoint& joint = joints[i];
    osg::Group* parent = skeleton.get();
    osg::Matrixd parentInSkeleton;
    if (joint.parent >= 0) {
      const auto p = static_cast<std::size_t>(joint.parent);
      parent = bones[p].get();
      parentInSkeleton = inSkeleton[p];
    }
    bones[i] = makeBone(prefix + joint.name, Animora::bvhToScene(joint.offset), parentInSkeleton,
                        poses[i], inSkeleton[i]);
    parent->addChild(bones[i]);
  }
  for (std::size_t i = 0; i < count; ++i) {
    if (!joints[i].hasEndSite) continue;
    osg::ref_ptr<Animora::UpdateBone> pose;
    osg::Matrixd endInSkeleton;
    bones[i]->addChild(makeBone(prefix + joints[i].name + "End",
                                Animora::bvhToScene(joints[i].endSite), inSkeleton[i], pose,
                                endInSkeleton));
  }
  for (std::size_t i = 0; i < count; ++i) {
    result->addJoint(joints[i].name, bones[i].get(), poses[i].get(), joints[i].layout,
                     Animora::bvhToScene(joints[i].offset));
  }

  node = group.release();
  animation = result.release();
  return true;
}

void ReaderWriterBVH::resetReadora() {}

}  // namespace Readora
