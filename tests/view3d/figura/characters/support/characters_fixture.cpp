/*
 * Runs the manager's commands on the spot and looks up the results in its actor map. Building,
 * removing, renaming and recolouring all go through one helper that makes a command, lets the
 * manager attach the work to it and executes it at once. The lookups read the same map afterwards,
 * so an actor must be built before its root, bones or label can be found.
 */
#include "support/characters_fixture.h"

#include "taskora/task_command.h"
#include "view3d/support/bvh_text.h"

namespace characters {
namespace {

// A refused attach fails the test but does not stop the run; the result is still that of
// ProcessExec.
bool runCommand(const std::function<bool(Taskora::TaskCommand*)>& attach) {
  osg::ref_ptr<Taskora::TaskCommand> command = new Taskora::TaskCommand;
  EXPECT_TRUE(attach(command.get()));
  return command->ProcessExec();
}

}  // namespace

// A fatal failure here makes gtest skip the test body, so no test runs without the model and font.
void CharactersFixture::SetUp() { ASSERT_TRUE(manager().initalCharacterModel(TK_DATA_FOLDER)); }

const std::string& CharactersFixture::ckText() {
  static const std::string text = bvhtext::ckHierarchy(1, false);
  return text;
}

std::size_t CharactersFixture::ckJointCount() {
  std::size_t joints = 0;
  for (const bvhtext::TextJoint& joint : bvhtext::scanJoints(ckText())) {
    // End sites only close a chain and are not counted as joints.
    if (!joint.endSite) ++joints;
  }
  return joints;
}

bool CharactersFixture::build(int actorId, const std::string& name, const std::string& text) {
  return runCommand([&](Taskora::TaskCommand* command) {
    return manager().createLoadBVHCommand(text, actorId, name, command);
  });
}

bool CharactersFixture::remove(std::uint64_t count, unsigned actorId) {
  return runCommand([&](Taskora::TaskCommand* command) {
    return manager().ClearOrRemoveActor(command, count, actorId);
  });
}

bool CharactersFixture::rename(unsigned actorId, const std::string& name) {
  return runCommand([&](Taskora::TaskCommand* command) {
    return manager().createChangeActorNameCommand(actorId, name, command);
  });
}

bool CharactersFixture::recolour(const std::string& joint, float red, float green, float blue) {
  Commora::BVH_STICKCONTACT_COLOR color;
  color.red = red;
  color.green = green;
  color.blue = blue;
  return runCommand([&](Taskora::TaskCommand* command) {
    return manager().ChangeActorStactColorCommand(joint, color, command);
  });
}

// The pointer belongs to the actor's entry, so do not keep it beyond the actor's removal.
osg::Group* CharactersFixture::root(const std::string& actorId) {
  const auto actor = actors().find(actorId);
  return actor == actors().end() ? nullptr : actor->second.root.get();
}

Animora::Bone* CharactersFixture::bone(const std::string& actorId, const std::string& name) {
  // Bone names carry the actor's id: "Hips" of actor "1" is looked up as "1#Hips".
  return dynamic_cast<Animora::Bone*>(findNamed(root(actorId), actorId + "#" + name));
}

Animora::UpdateBone* CharactersFixture::pose(const std::string& actorId, const std::string& name) {
  Animora::Bone* found = bone(actorId, name);
  // Null means either that there is no such bone or that its update callback is of another kind.
  return found == nullptr ? nullptr
                          : dynamic_cast<Animora::UpdateBone*>(found->getUpdateCallback());
}

bool CharactersFixture::labelShown(const std::string& actorId) {
  const auto actor = actors().find(actorId);
  if (actor == actors().end() || !actor->second.labelSwitch) return false;
  // The label is child 0 of the switch; an empty switch counts as not shown.
  return actor->second.labelSwitch->getNumChildren() > 0 && actor->second.labelSwitch->getValue(0);
}

}  // namespace characters
