#include "posing_support.h"

#include <gtest/gtest.h>
#include <osg/FrameStamp>
#include <osg/NodeVisitor>
#include <osgUtil/UpdateVisitor>

#include "animora/skeleton.h"
#include "framewell/actor_frame_manager.h"
#include "readora/reader_writer_bvh.h"

namespace posing {
namespace {

std::string withoutPrefix(const std::string& name) {
  const std::size_t hash = name.find('#');
  return hash == std::string::npos ? name : name.substr(hash + 1);
}

// Collects something of every bone below a node.
class BoneVisitor : public osg::NodeVisitor {
 public:
  explicit BoneVisitor(bool world) : osg::NodeVisitor(TRAVERSE_ALL_CHILDREN), m_world(world) {}
  void apply(osg::Node& node) override {
    if (auto* bone = dynamic_cast<Animora::Bone*>(&node)) {
      positions[withoutPrefix(bone->getName())] =
          m_world ? osg::computeLocalToWorld(getNodePath()).getTrans()
                  : bone->getMatrixInSkeletonSpace().getTrans();
    }
    traverse(node);
  }
  std::map<std::string, osg::Vec3d> positions;

 private:
  bool m_world;
};

}  // namespace

Character makeCharacter(const std::string& hierarchy, unsigned actor) {
  Character character;
  osg::Node* node = nullptr;
  Animora::Animation* animation = nullptr;
  const bool read = Readora::ReaderWriterBVH::readBVHNode(hierarchy, nullptr, node, animation,
                                                          std::to_string(actor), true);
  EXPECT_TRUE(read);
  character.skeletonGroup = node != nullptr ? node->asGroup() : nullptr;
  character.animation = animation;
  character.root = new osg::Group;
  if (character.skeletonGroup) character.root->addChild(character.skeletonGroup);
  character.manager = new Animora::BasicAnimationManager;
  character.manager->registerAnimation(character.animation.get(), true);
  character.root->setUpdateCallback(character.manager);
  return character;
}

void updateScene(osg::Node* root) {
  static unsigned frameNumber = 0;
  osg::ref_ptr<osg::FrameStamp> stamp = new osg::FrameStamp;
  stamp->setFrameNumber(++frameNumber);
  osg::ref_ptr<osgUtil::UpdateVisitor> visitor = new osgUtil::UpdateVisitor;
  visitor->setFrameStamp(stamp);
  root->accept(*visitor);
}

void writeFlags(unsigned actor, const std::vector<int>& flags) {
  ASSERT_TRUE(Framewell::ActorFrameManager::Ins()->LightenJoins(flags.data(), flags.size(), actor));
}

std::map<std::string, osg::Vec3d> boneWorldPositions(osg::Node* root) {
  BoneVisitor visitor(true);
  root->accept(visitor);
  return visitor.positions;
}

std::map<std::string, osg::Vec3d> boneSkeletonPositions(osg::Node* root) {
  BoneVisitor visitor(false);
  root->accept(visitor);
  return visitor.positions;
}

float Values::next(float low, float high) {
  m_state = m_state * 1664525u + 1013904223u;
  return low + (high - low) * static_cast<float>(m_state >> 8) / static_cast<float>(1u << 24);
}

}  // namespace posing
