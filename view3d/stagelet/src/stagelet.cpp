/*
 * Bridges a plain C interface to the virtual calls of the factory that the application implements.
 * A call casts its opaque obj back to the factory, forwards the arguments unchanged and turns a
 * bool answer into a handle or an int. No state is kept here, so order of calls and threading are
 * up to the factory.
 */
#include "stagelet/stagelet.h"

#include "stagelet/stageplay_factory.h"

using tlcore::solver::stage_play::IStageplayFactory;

namespace {

// The void pointer must have been made from an IStageplayFactory pointer. One made from a derived
// class with several bases could hold another address, which this cast does not adjust.
IStageplayFactory* factoryOf(void* obj) { return static_cast<IStageplayFactory*>(obj); }

}  // namespace

extern "C" {

void* KStageplayCreate(void* obj, unsigned roles, unsigned flag, unsigned reserved) {
  if (obj == nullptr) return nullptr;
  // The handle is obj itself, not a new object, so ownership does not change.
  return factoryOf(obj)->Create(roles, flag, reserved) ? obj : nullptr;
}

void KStageplayDestroy(void* obj, unsigned a, unsigned b, unsigned c) {
  if (obj != nullptr) factoryOf(obj)->Destroy(a, b, c);
}

void KStageplaySetRolesNumber(unsigned count, void* obj) {
  if (obj != nullptr) factoryOf(obj)->SetRolesNumber(count);
}

int KStageplaySetHeaderText(const char* bvhHeaderText, unsigned role, void* obj) {
  if (obj == nullptr) return 0;
  // A 0 means either a null obj or a refusal by the factory.
  return factoryOf(obj)->SetHeaderText(bvhHeaderText, role) ? 1 : 0;
}

void KStageplayFlushFrame(const Commora::BVH_FRAME* frame, unsigned role, void* obj) {
  // Only obj is tested; a null frame goes on to the factory.
  if (obj != nullptr) factoryOf(obj)->FlushFrame(frame, role);
}

void KStageplayLightenJoins(const int* joints, unsigned count, unsigned role, void* obj) {
  if (obj != nullptr) factoryOf(obj)->LightenJoins(joints, count, role);
}

void KStageplayPutGravity(const Commora::BVH_POSITION* point, unsigned role, void* obj) {
  if (obj != nullptr) factoryOf(obj)->PutGravity(point, role);
}

int KStageplaySetHeader(const void* header, unsigned size, void* obj) {
  if (obj == nullptr) return 0;
  return factoryOf(obj)->SetHeader(header, size) ? 1 : 0;
}

void KStagePLayStickContact(const Commora::BVH_STICKCONTACT* contacts, unsigned count,
                            unsigned role, void* obj) {
  if (obj != nullptr) factoryOf(obj)->StickContact(contacts, count, role);
}

int KStageplayGetCameraShowFlag(unsigned, void*) { return 0; }
int KStageplayNewRole(void*) { return 0; }
void KStageplayAutoResize(void*) {}
void KStageplayBindCameraForRole(unsigned, int, void*) {}
void KStageplayMarkRole(unsigned, unsigned, void*) {}
void KStageplaySetBackgroundColor(unsigned, void*) {}
void KStageplaySetCameraShowFlag(unsigned, int, void*) {}
void KStageplaySetCameras(unsigned, void*) {}
void KStageplaySetFloorColors(unsigned, unsigned, void*) {}

}  // extern "C"
