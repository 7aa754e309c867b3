/*
 * Builds a windowless scene for tests: construction hangs an animation manager on a character
 * group as its update callback and publishes both in the process-wide scene registry, and
 * destruction clears those entries and releases the singletons. A test adds nodes to the group,
 * writes actor data into the frame buffers and calls update, whose traversal runs the callbacks
 * that read the data. The free functions write hierarchy text and a matching rest frame for small
 * skeletons, and find nodes and world matrices in the resulting graph.
 */
#include "support/stage.h"

#include <gtest/gtest.h>
#include <osgUtil/UpdateVisitor>
#include <osgViewer/CompositeViewer>

#include <sstream>

#include "bvh_props_property_manager.h"
#include "faultbook/stageplay_common_error_msg.h"
#include "framewell/actor_frame_manager.h"
#include "framewell/scene_cfg_share.h"
#include "statura/viewra_state_manager.h"
#include "taskora/task_command.h"

// Stands in for the render window's access class: the render-state registry opens its setters to
// it only.
namespace Viewra {
class SharedStateAccess {
 public:
  static void setCenterOfMassShow(bool show) {
    ViewraState::ViewraStateManager::instance()->setCenterOfMassShow(show);
  }
};
}  // namespace Viewra

namespace characters {
namespace {

// The scene registry as the view host and the render window fill it.
Framewell::SceneCfgShare& registry() { return *Framewell::SceneCfgShare::instance(); }

}  // namespace

Stage::Stage()
    : m_characters(new osg::Group),
      m_animations(new Animora::BasicAnimationManager),
      m_stamp(new osg::FrameStamp) {
  // As the group's own callback, the manager is entered before the callbacks of any node added
  // below the group.
  m_characters->setUpdateCallback(m_animations);
  registry().setCharacterSceneNode(m_characters.get());
  registry().setBaseAnimationSceneNode(m_animations.get());
}

Stage::~Stage() {
  // The registry was handed raw pointers from get(), so its entries are cleared here, while the
  // members still hold their references.
  registry().setCharacterSceneNode(nullptr);
  registry().setBaseAnimationSceneNode(nullptr);
  registry().setCompositeViewer(nullptr);
  Figura::CharacterizationManager::releaseIns();
  Figura::BVHPropsProertyManager::releaseIns();
  Framewell::ActorFrameManager::ReleasIns();
  ViewraState::ViewraStateManager::releaseIns();
  Faultbook::StageplayCommonErrorMsg::ReleaseIns();
}

void Stage::update() {
  // The visitor shares this stamp. FrameStamp starts at 0, so the first call runs as frame 1 and
  // no two calls show the callbacks the same number.
  m_stamp->setFrameNumber(m_stamp->getFrameNumber() + 1);
  osg::ref_ptr<osgUtil::UpdateVisitor> visitor = new osgUtil::UpdateVisitor;
  visitor->setFrameStamp(m_stamp);
  m_characters->accept(*visitor);
}

bool Stage::run(Taskora::ICmdExcDelegate* work) {
  osg::ref_ptr<Taskora::TaskCommand> command = new Taskora::TaskCommand;
  command->setCmdExcImp(work);
  return command->ProcessExec();
}

void Stage::registerViewer(osgViewer::CompositeViewer* viewer) {
  registry().setCompositeViewer(viewer);
}

void Stage::setCenterOfMassShow(bool show) { Viewra::SharedStateAccess::setCenterOfMassShow(show); }

std::string hierarchyText(const std::vector<TextJoint>& joints) {
  std::ostringstream text;
  text << "HIERARCHY\n";
  // Depth-first from the root; children in the order given.
  const auto write = [&](const auto& self, const TextJoint& joint, int depth) -> void {
    const std::string indent(static_cast<std::size_t>(depth) * 2, ' ');
    text << indent << (depth == 0 ? "ROOT " : "JOINT ") << joint.name << "\n" << indent << "{\n";
    text << indent << "  OFFSET " << joint.offset.x() << " " << joint.offset.y() << " "
         << joint.offset.z() << "\n";
    text << indent << "  CHANNELS " << (depth == 0 ? "6 Xposition Yposition Zposition " : "3 ")
         << "Zrotation Xrotation Yrotation\n";
    bool leaf = true;
    for (const TextJoint& child : joints) {
      // Children are found by their parent's name, so joint names must be unique: two joints of
      // one name would each be given the same children. The root's empty parent matches no named
      // joint.
      if (child.parent != joint.name) continue;
      leaf = false;
      self(self, child, depth + 1);
    }
    if (leaf) {
      text << indent << "  End Site\n"
           << indent << "  {\n"
           << indent << "    OFFSET 0 5 0\n"
           << indent << "  }\n";
    }
    text << indent << "}\n";
  };
  // The first joint is written as the root whatever its parent says, so the list must not be empty
  // and must begin with the root.
  write(write, joints.front(), 0);
  text << "MOTION\n";
  return text.str();
}

std::vector<float> restFrame(std::size_t jointCount, const osg::Vec3d& position) {
  // Three position values, then three angles per joint, in step with the channels that
  // hierarchyText declares: 8 joints give 8 * 3 + 3 = 27 values. End Sites have no channels and
  // are not counted.
  std::vector<float> values(jointCount * 3 + 3, 0.0f);
  values[0] = static_cast<float>(position.x());
  values[1] = static_cast<float>(position.y());
  values[2] = static_cast<float>(position.z());
  return values;
}

std::vector<TextJoint> smallBody(double hipWidth) {
  // The width is split between the legs: 20 puts them at x = 10 and x = -10. The other offsets do
  // not depend on it.
  return {{"Hips", "", {0, 0, 0}},
          {"LeftUpLeg", "Hips", {hipWidth / 2, 0, 0}},
          {"RightUpLeg", "Hips", {-hipWidth / 2, 0, 0}},
          {"Spine", "Hips", {0, 10, 0}},
          {"Neck", "Spine", {0, 40, 0}},
          {"Head", "Neck", {0, 10, 0}},
          {"LeftArm", "Spine", {20, 35, 0}},
          {"RightArm", "Spine", {-20, 35, 0}}};
}

void writeGravity(int actor, const osg::Vec3f& point) {
  Commora::BVH_POSITION position;
  position.x = point.x();
  position.y = point.y();
  position.z = point.z();
  // A fatal assertion returns from this helper only; the calling test goes on with the failure
  // recorded.
  ASSERT_TRUE(Framewell::ActorFrameManager::Ins()->PutGravity(position, actor));
}

void writeContacts(int actor, const std::vector<Commora::BVH_STICKCONTACT>& contacts) {
  ASSERT_TRUE(
      Framewell::ActorFrameManager::Ins()->StickContact(contacts.data(), contacts.size(), actor));
}

osg::Node* contactMarkerOf(osg::Group* bone) {
  // Looks at direct children only, so the marker of a bone further down is not taken for this
  // bone's. A null bone ends the loop at once.
  for (unsigned i = 0; bone != nullptr && i < bone->getNumChildren(); ++i) {
    if (bone->getChild(i)->getName() == "ContactMarker") return bone->getChild(i);
  }
  return nullptr;
}

osg::Node* findNamed(osg::Node* root, const std::string& name) {
  if (root == nullptr) return nullptr;
  if (root->getName() == name) return root;
  if (osg::Group* group = root->asGroup()) {
    for (unsigned i = 0; i < group->getNumChildren(); ++i) {
      if (osg::Node* found = findNamed(group->getChild(i), name)) return found;
    }
  }
  return nullptr;
}

osg::Matrixd worldMatrix(const osg::Node& node) {
  const osg::MatrixList matrices = node.getWorldMatrices();
  return matrices.empty() ? osg::Matrixd::identity() : matrices.front();
}

}  // namespace characters
