// A character manager loaded with the generated avatar model and label font, and its commands run
// as the render window runs them.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "animora/update_bone.h"
#include "figura/characterization_manager.h"
#include "support/stage.h"

namespace characters {

class CharactersFixture : public ::testing::Test {
 public:
  void SetUp() override;

  Figura::CharacterizationManager& manager() {
    return *Figura::CharacterizationManager::instance();
  }
  Figura::CharacterizationManager::ActorMap& actors() {
    return Figura::CharacterizationManagerProbe::actors(manager());
  }

  // CkLib's hierarchy text (rotation order Y X Z, no displacement) and its joint count.
  static const std::string& ckText();
  static std::size_t ckJointCount();

  // Queues nothing: makes the command with the export and runs it at once. ProcessExec's result.
  bool build(int actorId, const std::string& name, const std::string& text = ckText());
  bool remove(std::uint64_t count, unsigned actorId);
  bool rename(unsigned actorId, const std::string& name);
  bool recolour(const std::string& joint, float red, float green, float blue);

  // The actor's character root, or null.
  osg::Group* root(const std::string& actorId);
  // The actor's bone of that name (without prefix), or null.
  Animora::Bone* bone(const std::string& actorId, const std::string& name);
  Animora::UpdateBone* pose(const std::string& actorId, const std::string& name);
  // Whether the actor's label is switched on (false without a label).
  bool labelShown(const std::string& actorId);

  Stage stage_;
};

}  // namespace characters
