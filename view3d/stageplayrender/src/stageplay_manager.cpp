/*
 * Drives the 3D view by joining the render window, the character library, the frame buffers and
 * the scene registry behind one gate. InitalStageplayManager sets these up and opens the gate
 * last; ReleaseIns closes it and takes them down. In between, data calls write straight to the
 * frame buffers, while scene changes and the building of characters become task commands queued on
 * the render window. A true result from a queued change therefore means that it was accepted, not
 * that it is already visible.
 */
#include "stageplayrender/stageplay_manager.h"

#include <osg/Group>
#include <osg/ref_ptr>

#include <functional>

#include "animora/basic_animation_manager.h"
#include "call_gate.h"
#include "faultbook/stageplay_common_error_msg.h"
#include "figura/characterization_manager.h"
#include "framewell/actor_frame_manager.h"
#include "framewell/scene_cfg_share.h"
#include "taskora/task_command.h"
#include "viewra/viewra_qt_ins.h"

namespace Stageplay {

// What the manager holds while the view exists. The gate lets calls in while it is open.
class HostParts {
 public:
  // Kept here rather than in the parts that ReleaseIns drops, so a late call still finds a gate to
  // turn it away.
  CallGate gate;
  osg::ref_ptr<Animora::BasicAnimationManager> animations;  // installed on the character group
};

namespace {

Figura::CharacterizationManager& characters() {
  return *Figura::CharacterizationManager::instance();
}

Viewra::ViewraQTIns& views() { return *Viewra::ViewraQTIns::instance(); }

Framewell::ActorFrameManager& frames() { return *Framewell::ActorFrameManager::Ins(); }

Framewell::SceneCfgShare& registry() { return *Framewell::SceneCfgShare::instance(); }

// A new command filled by an export of the character library or the render window, queued on the
// render window, which holds the last reference to it and frees it once it has run.
bool queueCommand(const std::function<bool(Taskora::TaskCommand*)>& fill) {
  // The local reference frees the command when fill refuses it, in which case nothing is queued.
  // fill runs before this function returns, so callers may capture their own arguments by
  // reference.
  const osg::ref_ptr<Taskora::TaskCommand> command = new Taskora::TaskCommand;
  return fill(command.get()) && views().pushPreFrameUpdateCmd(command.get());
}

}  // namespace

// The static local is initialised once even when several threads make the first call together.
StageplayManager* StageplayManager::Ins() {
  // Never deleted: data threads may still hold it after ReleaseIns.
  static StageplayManager* const manager = new StageplayManager;
  return manager;
}

void StageplayManager::ReleaseIns() {
  HostParts& parts = *Ins()->m_parts;
  // The teardown runs even if the gate was never opened, which also clears up after a failed
  // start. Calling this from inside a passed call would wait forever, since that call counts as
  // inside.
  parts.gate.close([&parts] {
    // The window goes first, dropping the commands still queued: they point into the
    // character library's maps.
    Viewra::ViewraQTIns::releaseIns();
    Figura::CharacterizationManager::releaseIns();
    // The registry is given a raw pointer, so it is cleared before the reference that keeps the
    // manager alive is dropped.
    registry().setBaseAnimationSceneNode(nullptr);
    parts.animations = nullptr;
    Framewell::ActorFrameManager::ReleasIns();
  });
}

StageplayManager::StageplayManager() : m_parts(new HostParts) {}

StageplayManager::~StageplayManager() = default;

bool StageplayManager::InitalStageplayManager(QWidget* host, const std::string& applicationFolder) {
  // This test comes before the one for host, so a repeated call succeeds even with a null host and
  // changes nothing.
  if (m_parts->gate.isOpen()) return true;
  if (host == nullptr) return false;
  Faultbook::StageplayCommonErrorMsg::instance()->InitalExecDir(applicationFolder);
  // The folder is set in the log and the registry before the window and the model, whose loading
  // may need either.
  registry().setExecDir(applicationFolder);
  // Intake may still be off from an earlier DisableRenderAndDataBufferFlush, so each start turns
  // it on.
  frames().EnableDataFlush();

  // An animation manager left by a start that made no window is used again.
  if (!m_parts->animations) m_parts->animations = new Animora::BasicAnimationManager;
  registry().setBaseAnimationSceneNode(m_parts->animations.get());
  const bool made = views().initalRenderIns(host);
  osg::Group* characterGroup = registry().getCharacterSceneNode();
  // The test keeps a repeated start from adding the same callback twice. It compares only the
  // first callback in the group's chain.
  if (characterGroup != nullptr && characterGroup->getUpdateCallback() != m_parts->animations) {
    characterGroup->addUpdateCallback(m_parts->animations.get());
  }
  // A missing model or font leaves the characters without a body or a label; the character
  // library has written why to the daily log.
  characters().initalCharacterModel(applicationFolder);
  // Opened last, so no data thread gets in while the parts are still being set up. Without a
  // window the gate stays shut and the other calls go on returning false.
  if (made) m_parts->gate.open();
  return made;
}

// ---- data ----

bool StageplayManager::RequireActorsCount(unsigned count) {
  return m_parts->gate.pass([count] {
    // The buffers are dealt with at once on the calling thread, while the removal of characters
    // waits for the render window.
    const bool counted = frames().RequireActorCount(count);
    if (count != 0) return counted;
    // Queued before counted is looked at, so the characters go even if the buffers reported
    // failure.
    return queueCommand([](Taskora::TaskCommand* command) {
             return characters().ClearOrRemoveActor(command, 0, 0);
           }) &&
           counted;
  });
}

bool StageplayManager::BuildBvhHierarchy(const std::string& bvhText, unsigned actorId,
                                         const std::string& name) {
  // Capturing by reference is enough because pass and queueCommand both run their functions before
  // returning; only the filled command outlives this call.
  return m_parts->gate.pass([&] {
    return queueCommand([&](Taskora::TaskCommand* command) {
      return characters().createLoadBVHCommand(bvhText, static_cast<int>(actorId), name, command);
    });
  });
}

bool StageplayManager::FlushFrame(Commora::BVH_FRAME frame, unsigned actorId,
                                  const Commora::FrameFormatAttribute* attribute) {
  // No command is queued here: frames arrive constantly and go directly into the shared buffers,
  // so they do not take up the queue's one command per frame.
  return m_parts->gate.pass([&] { return frames().FlushFrameData(actorId, frame, attribute); });
}

bool StageplayManager::PutGravity(const Commora::BVH_POSITION& centimetres, int actorId) {
  return m_parts->gate.pass([&] { return frames().PutGravity(centimetres, actorId); });
}

bool StageplayManager::StickContact(const Commora::BVH_STICKCONTACT* contacts, std::uint64_t count,
                                    unsigned actorId) {
  // The buffers take a signed id here, so the unsigned one is converted, unlike in FlushFrame and
  // LightenJoint.
  return m_parts->gate.pass(
      [&] { return frames().StickContact(contacts, count, static_cast<int>(actorId)); });
}

bool StageplayManager::LightenJoint(const int* joints, std::uint64_t count, unsigned actorId) {
  return m_parts->gate.pass([&] { return frames().LightenJoins(joints, count, actorId); });
}

// ---- scene ----

bool StageplayManager::RemoveActorById(unsigned actorId) {
  return m_parts->gate.pass([actorId] {
    // The buffer goes at once, but the character stays in the scene until its command has run. The
    // result tells only about the command.
    frames().DelActorBuffer(actorId);
    // Any count from 1 to the number of characters removes by id; 1 does while there is one.
    return queueCommand([actorId](Taskora::TaskCommand* command) {
      return characters().ClearOrRemoveActor(command, 1, actorId);
    });
  });
}

bool StageplayManager::ChangeActorName(unsigned actorId, const std::string& name) {
  return m_parts->gate.pass([&] {
    return queueCommand([&](Taskora::TaskCommand* command) {
      return characters().createChangeActorNameCommand(actorId, name, command);
    });
  });
}

bool StageplayManager::ChangeContactColor(const std::string& jointName,
                                          const Commora::BVH_STICKCONTACT_COLOR& color) {
  return m_parts->gate.pass([&] {
    return queueCommand([&](Taskora::TaskCommand* command) {
      return characters().ChangeActorStactColorCommand(jointName, color, command);
    });
  });
}

bool StageplayManager::EnableRenderAndDataBufferFlush() {
  return m_parts->gate.pass([] {
    // Kept in a variable so that the render window is switched as well when the buffers report
    // failure; joining the calls with && in this order would skip it.
    const bool flushing = frames().EnableDataFlush();
    return views().EnableRenderUpdate() && flushing;
  });
}

bool StageplayManager::DisableRenderAndDataBufferFlush() {
  return m_parts->gate.pass([] {
    // Intake stops before drawing does, and both are attempted whatever the first one returns.
    const bool stopped = frames().DisableDataFlush();
    return views().DisableRenderUpdate() && stopped;
  });
}

bool StageplayManager::ChangeGroundVisible(bool visible) {
  return m_parts->gate.pass([visible] {
    return queueCommand([visible](Taskora::TaskCommand* command) {
      return views().ChangeGroundVisible(visible, command);
    });
  });
}

bool StageplayManager::ChangeShaowVisible(bool visible) {
  return m_parts->gate.pass([visible] {
    return queueCommand([visible](Taskora::TaskCommand* command) {
      return views().ChangeShadowVisible(visible, command);
    });
  });
}

bool StageplayManager::ChangeOriginMarkerVisible(bool visible) {
  return m_parts->gate.pass([visible] {
    return queueCommand([visible](Taskora::TaskCommand* command) {
      return views().ChangeOriginMarkerVisible(visible, command);
    });
  });
}

bool StageplayManager::ChangeCenterOfMessVisible(bool visible, const std::string& /*text*/) {
  return m_parts->gate.pass([visible] {
    return queueCommand([visible](Taskora::TaskCommand* command) {
      return views().ChangeCenterOfMassShow(visible, command);
    });
  });
}

bool StageplayManager::ChangeViewLayout(Commora::ViewLayout layout) {
  return m_parts->gate.pass([layout] {
    return queueCommand([layout](Taskora::TaskCommand* command) {
      return views().ChangeViewLayout(layout, command);
    });
  });
}

bool StageplayManager::setCameraTraceState(bool on, const std::string& actorId) {
  return m_parts->gate.pass([&] {
    return queueCommand([&](Taskora::TaskCommand* command) {
      // The character library fills this command, not the render window, because the camera
      // follows one of its actors.
      return characters().CameraTrace(command, on, actorId);
    });
  });
}

}  // namespace Stageplay
