/*
 * Forwards the scene's view operations to the stageplay manager that Ins() returns, and puts this
 * view into the program's module table. The table's scene entry creates an MR_Module, which
 * receives a factory for view hosts; a call on such a host then lands in the manager. The
 * forwarding methods pass arguments and results through unchanged and keep nothing in the host, so
 * the scene's state lives behind Ins().
 */
#include "scene/stageplay_view_host.h"

#include <memory>

#include "scene/mr_module.h"
#include "stageplayrender/stageplay_manager.h"

namespace {

// Asks Ins() again at each call instead of keeping the reference, so nothing here holds on to a
// manager across ReleaseIns.
Stageplay::StageplayManager& Manager() { return *Stageplay::StageplayManager::Ins(); }

}  // namespace

bool StageplayViewHost::InitalStageplayManager(QWidget* host,
                                               const std::string& applicationFolder) {
  return Manager().InitalStageplayManager(host, applicationFolder);
}

// Goes to the static release directly, not through Manager(), so releasing does not first ask
// Ins() for an instance.
void StageplayViewHost::ReleaseIns() { Stageplay::StageplayManager::ReleaseIns(); }

bool StageplayViewHost::RequireActorsCount(unsigned count) {
  return Manager().RequireActorsCount(count);
}

bool StageplayViewHost::BuildBvhHierarchy(const std::string& bvhText, unsigned actorId,
                                          const std::string& name) {
  return Manager().BuildBvhHierarchy(bvhText, actorId, name);
}

bool StageplayViewHost::RemoveActorById(unsigned actorId) {
  return Manager().RemoveActorById(actorId);
}

bool StageplayViewHost::FlushFrame(Commora::BVH_FRAME frame, unsigned actorId,
                                   const Commora::FrameFormatAttribute* attribute) {
  return Manager().FlushFrame(frame, actorId, attribute);
}

// The actor id is signed here, unlike the unsigned ids of the other actor calls, and is passed on
// without a range check.
bool StageplayViewHost::PutGravity(const Commora::BVH_POSITION& centimetres, int actorId) {
  return Manager().PutGravity(centimetres, actorId);
}

bool StageplayViewHost::StickContact(const Commora::BVH_STICKCONTACT* contacts, std::uint64_t count,
                                     unsigned actorId) {
  return Manager().StickContact(contacts, count, actorId);
}

bool StageplayViewHost::LightenJoint(const int* joints, std::uint64_t count, unsigned actorId) {
  return Manager().LightenJoint(joints, count, actorId);
}

bool StageplayViewHost::ChangeActorName(unsigned actorId, const std::string& name) {
  return Manager().ChangeActorName(actorId, name);
}

bool StageplayViewHost::ChangeContactColor(const std::string& jointName,
                                           const Commora::BVH_STICKCONTACT_COLOR& color) {
  return Manager().ChangeContactColor(jointName, color);
}

bool StageplayViewHost::EnableRenderAndDataBufferFlush() {
  return Manager().EnableRenderAndDataBufferFlush();
}

bool StageplayViewHost::DisableRenderAndDataBufferFlush() {
  return Manager().DisableRenderAndDataBufferFlush();
}

bool StageplayViewHost::ChangeGroundVisible(bool visible) {
  return Manager().ChangeGroundVisible(visible);
}

bool StageplayViewHost::ChangeShaowVisible(bool visible) {
  return Manager().ChangeShaowVisible(visible);
}

bool StageplayViewHost::ChangeOriginMarkerVisible(bool visible) {
  return Manager().ChangeOriginMarkerVisible(visible);
}

bool StageplayViewHost::ChangeCenterOfMessVisible(bool visible, const std::string& text) {
  return Manager().ChangeCenterOfMessVisible(visible, text);
}

bool StageplayViewHost::ChangeViewLayout(Commora::ViewLayout layout) {
  return Manager().ChangeViewLayout(layout);
}

bool StageplayViewHost::setCameraTraceState(bool on, const std::string& actorId) {
  return Manager().setCameraTraceState(on, actorId);
}

// The module gets a factory, not a finished host: each call of the lambda makes a new host, owned
// by whoever receives the unique_ptr.
tlsdk::IModule* createSceneModule() {
  return new MR_Module([] { return std::make_unique<StageplayViewHost>(); });
}

// Starts from the standard table and replaces only the create function of the kMRModule entry, so
// the other entries stay standard.
tlsdk::ModuleTable programModuleTable() {
  tlsdk::ModuleTable modules = tlsdk::standardModuleTable();
  modules[tlsdk::kMRModule].create = createSceneModule;
  return modules;
}
