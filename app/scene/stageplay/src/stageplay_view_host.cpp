/*
 * Forwards each operation with its arguments unchanged and returns the manager's own answer, so a
 * false comes from the manager and no check is made here. The manager is looked up again at every
 * call instead of being kept in a member. The module factory at the end hands MR_Module a way to
 * make hosts.
 */
#include "scene/stageplay_view_host.h"

#include <memory>

#include "scene/mr_module.h"
#include "stageplayrender/stageplay_manager.h"

namespace {

// Ins() must give a live instance, as its result is dereferenced at once. Don't store the returned
// reference past ReleaseIns.
Stageplay::StageplayManager& manager() { return *Stageplay::StageplayManager::Ins(); }

}  // namespace

bool StageplayViewHost::InitalStageplayManager(QWidget* host,
                                               const std::string& applicationFolder) {
  return manager().InitalStageplayManager(host, applicationFolder);
}

// Calls the static function directly instead of going through manager(), so that a release does
// not first ask Ins() for an instance.
void StageplayViewHost::ReleaseIns() { Stageplay::StageplayManager::ReleaseIns(); }

bool StageplayViewHost::RequireActorsCount(unsigned count) {
  return manager().RequireActorsCount(count);
}

bool StageplayViewHost::BuildBvhHierarchy(const std::string& bvhText, unsigned actorId,
                                          const std::string& name) {
  return manager().BuildBvhHierarchy(bvhText, actorId, name);
}

bool StageplayViewHost::RemoveActorById(unsigned actorId) {
  return manager().RemoveActorById(actorId);
}

bool StageplayViewHost::FlushFrame(Commora::BVH_FRAME frame, unsigned actorId,
                                   const Commora::FrameFormatAttribute* attribute) {
  return manager().FlushFrame(frame, actorId, attribute);
}

bool StageplayViewHost::PutGravity(const Commora::BVH_POSITION& centimetres, int actorId) {
  // No unit conversion happens here; the position must already be in centimetres.
  return manager().PutGravity(centimetres, actorId);
}

bool StageplayViewHost::StickContact(const Commora::BVH_STICKCONTACT* contacts, std::uint64_t count,
                                     unsigned actorId) {
  // Pointer and count travel as a pair, so the count must not exceed the elements the caller's
  // array holds.
  return manager().StickContact(contacts, count, actorId);
}

bool StageplayViewHost::LightenJoint(const int* joints, std::uint64_t count, unsigned actorId) {
  return manager().LightenJoint(joints, count, actorId);
}

bool StageplayViewHost::ChangeActorName(unsigned actorId, const std::string& name) {
  return manager().ChangeActorName(actorId, name);
}

bool StageplayViewHost::ChangeContactColor(const std::string& jointName,
                                           const Commora::BVH_STICKCONTACT_COLOR& color) {
  return manager().ChangeContactColor(jointName, color);
}

bool StageplayViewHost::EnableRenderAndDataBufferFlush() {
  return manager().EnableRenderAndDataBufferFlush();
}

bool StageplayViewHost::DisableRenderAndDataBufferFlush() {
  return manager().DisableRenderAndDataBufferFlush();
}

bool StageplayViewHost::ChangeGroundVisible(bool visible) {
  return manager().ChangeGroundVisible(visible);
}

bool StageplayViewHost::ChangeShaowVisible(bool visible) {
  return manager().ChangeShaowVisible(visible);
}

bool StageplayViewHost::ChangeOriginMarkerVisible(bool visible) {
  return manager().ChangeOriginMarkerVisible(visible);
}

bool StageplayViewHost::ChangeCenterOfMessVisible(bool visible, const std::string& text) {
  return manager().ChangeCenterOfMessVisible(visible, text);
}

bool StageplayViewHost::ChangeViewLayout(Commora::ViewLayout layout) {
  return manager().ChangeViewLayout(layout);
}

bool StageplayViewHost::setCameraTraceState(bool on, const std::string& actorId) {
  // The actor id is text in this call and is not parsed here, whereas the other per-actor calls
  // take a number.
  return manager().setCameraTraceState(on, actorId);
}

tlsdk::IModule* createSceneModule() {
  // The lambda captures nothing, so it can run at any later time, and each run makes a fresh host
  // owned by the returned unique_ptr. Nothing here keeps or deletes the module itself.
  return new MR_Module([] { return std::make_unique<StageplayViewHost>(); });
}
