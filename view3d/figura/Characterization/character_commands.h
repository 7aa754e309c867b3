// The work of the character manager's task commands. Each delegate carries copies of its arguments
// and pointers into the manager's maps (which outlive the command), and runs its phases on the
// render window's thread, one command at a time, before a frame.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "actor_build.h"
#include "commora/records.h"
#include "figura/characterization_manager.h"
#include "taskora/cmd_exc_delegate.h"

namespace Figura {

using ActorMap = CharacterizationManager::ActorMap;

// Names show only while two or more characters are in the scene; characters without a label are
// passed over.
void ApplyLabelRule(ActorMap& actors);

// Builds an actor's character (prepare) and swaps it in for the one it replaces (apply); the
// characterization state reads "building" from prepare until finish.
class BVHBuildHierarchyFromStringCmdExcHandler : public Taskora::ICmdExcDelegate {
 public:
  BVHBuildHierarchyFromStringCmdExcHandler(CharacterizationManager::ModelMap* models,
                                           ActorMap* actors,
                                           CharacterizationManager::FontMap* fonts,
                                           std::string bvhText, std::string actorId,
                                           std::string actorName);
  // A failed build still takes the replaced character out of the scene and leaves the state
  // ready, since the later phases do not run.
  bool prepare() override;
  bool apply() override;
  bool finish() override;

 private:
  bool swapIn();

  CharacterBuildJob m_job;
};

// Takes every character out of the scene and empties the actor map.
class ResetCharacterizaionSessionCmdExcHandler : public Taskora::ICmdExcDelegate {
 public:
  explicit ResetCharacterizaionSessionCmdExcHandler(ActorMap* actors)
      : ICmdExcDelegate(1, 23, 24, 25), m_actors(actors) {}
  bool prepare() override { return true; }
  bool apply() override;
  bool finish() override { return true; }

 private:
  ActorMap* m_actors;
};

// Stores the camera-trace switch and the traced actor's id text in the render-state registry.
class CameraTraceCmdExcHandler : public Taskora::ICmdExcDelegate {
 public:
  CameraTraceCmdExcHandler(std::string actorId, bool trace)
      : ICmdExcDelegate(1, 26, 27, 28), m_actorId(std::move(actorId)), m_trace(trace) {}
  bool prepare() override;
  bool apply() override { return true; }
  bool finish() override { return true; }

 private:
  std::string m_actorId;
  bool m_trace;
};

// Removes every character (count 0) or the one of the id text.
class CmdRequireActorCountExcHandler : public Taskora::ICmdExcDelegate {
 public:
  CmdRequireActorCountExcHandler(ActorMap* actors, std::uint64_t actorCount, std::string actorId)
      : ICmdExcDelegate(1, 32, 33, 34),
        m_actors(actors),
        m_actorCount(actorCount),
        m_actorId(std::move(actorId)) {}
  // False, collecting nothing, when the count exceeds the number of characters.
  bool prepare() override;
  bool apply() override;
  bool finish() override { return true; }

 private:
  struct Removal {
    osg::observer_ptr<osg::Group> root;
    osg::observer_ptr<Animora::Animation> animation;
  };
  void collect(const std::string& key, const ActorEntry& entry);

  ActorMap* m_actors;
  std::uint64_t m_actorCount;
  std::string m_actorId;
  std::vector<Removal> m_removals;
  std::vector<std::string> m_erase;
};

// Sends every pane's camera home and stops any trace movement.
class CameraHomePositionCmdExcHandler : public Taskora::ICmdExcDelegate {
 public:
  CameraHomePositionCmdExcHandler() : ICmdExcDelegate(1, 38, 39, 40) {}
  bool prepare() override { return true; }
  bool apply() override;
  bool finish() override { return true; }
};

// The work on one prop of one actor: prepare finds the prop (false when the actor, the prop or
// the prop's node is missing), apply changes it.
class PropsCmdExcHandler : public Taskora::ICmdExcDelegate {
 public:
  bool prepare() override;
  bool apply() override;
  bool finish() override { return true; }

 protected:
  PropsCmdExcHandler(std::int32_t prepareId, ActorMap* actors, std::string propName,
                     std::string actorId);
  virtual void change(Handlora::PropsGeode& prop) = 0;

 private:
  ActorMap* m_actors;
  std::string m_propName;
  std::string m_actorId;
  osg::observer_ptr<Handlora::PropsGeode> m_prop;
};

// Shows or hides a prop's contact-point dragger (mode 0) or props dragger (mode 1).
class PropsModifyCmdExcHandler : public PropsCmdExcHandler {
 public:
  PropsModifyCmdExcHandler(ActorMap* actors, std::string propName, std::string actorId,
                           std::int32_t mode, bool show)
      : PropsCmdExcHandler(41, actors, std::move(propName), std::move(actorId)),
        m_mode(mode),
        m_show(show) {}

 private:
  void change(Handlora::PropsGeode& prop) override;

  std::int32_t m_mode;
  bool m_show;
};

// Sets a prop's geometry matrix; values are 16 doubles, copied.
class PropsGemoetryMatCmdExcHandler : public PropsCmdExcHandler {
 public:
  PropsGemoetryMatCmdExcHandler(ActorMap* actors, std::string propName, std::string actorId,
                                const double* values);

 private:
  void change(Handlora::PropsGeode& prop) override;

  std::array<double, 16> m_values{};
};

// Gives an actor's label a new name; false when the actor or its label is missing.
class ChangeActorNameExcHandler : public Taskora::ICmdExcDelegate {
 public:
  ChangeActorNameExcHandler(ActorMap* actors, std::string actorId, std::string actorName)
      : ICmdExcDelegate(1, 47, 48, 49),
        m_actors(actors),
        m_actorId(std::move(actorId)),
        m_actorName(std::move(actorName)) {}
  bool prepare() override { return true; }
  bool apply() override;
  bool finish() override { return true; }

 private:
  ActorMap* m_actors;
  std::string m_actorId;
  std::string m_actorName;
};

// Remembers a joint's contact colour (prepare) and recolours that joint in every character
// (apply).
class ChangeStickContactColorCmdExcHandler : public Taskora::ICmdExcDelegate {
 public:
  ChangeStickContactColorCmdExcHandler(ActorMap* actors,
                                       const Commora::BVH_STICKCONTACT_COLOR& color,
                                       std::string jointName)
      : ICmdExcDelegate(1, 50, 51, 52),
        m_actors(actors),
        m_color(color),
        m_jointName(std::move(jointName)) {}
  bool prepare() override;
  bool apply() override;
  bool finish() override { return true; }

 private:
  ActorMap* m_actors;
  Commora::BVH_STICKCONTACT_COLOR m_color;
  std::string m_jointName;
};

}  // namespace Figura
