// Exports of the 3D player: create and close it, roles, cameras and layout calls.
#include "CkLib.h"
#include "api/library_frame.h"
#include "core/stageplay_wrapper.h"

using namespace ck;

extern "C" {

// Returns the player's handle as an integer, or 0 with an error when there is no manager or the
// player could not be made.
CKLIB_API uint64_t CkCreateStageplay(void* factory) {
  clearLastError();
  MultiAvatarManager* manager = requireManager();
  if (manager == nullptr) return 0;
  void* handle = manager->PlayerBridge().Create(factory, 0);
  if (handle == nullptr) {
    setLastError(kErrCreateStageplay);
    return 0;
  }
  // The pointer becomes an integer of its own width first and is then widened, which also fits a
  // 32-bit build.
  return static_cast<uint64_t>(reinterpret_cast<std::uintptr_t>(handle));
}

CKLIB_API void CkCloseStageplay(void) {
  if (!g_manager) return;
  // Rendering stops first, so that nothing is still drawing with the player while it is destroyed.
  g_manager->PlayerBridge().StopRendering();
  g_manager->PlayerBridge().Destroy();
}

CKLIB_API void CkStageplayMarkRole(int a, int b) {
  clearLastError();
  if (MultiAvatarManager* manager = requireManager()) {
    manager->PlayerBridge().MarkRole(static_cast<unsigned>(a), static_cast<unsigned>(b));
  }
}

CKLIB_API void CkStageplayResizeToParent(void) {
  clearLastError();
  if (MultiAvatarManager* manager = requireManager()) manager->PlayerBridge().AutoResize();
}

CKLIB_API void CkEnableStageplayCameraBind(int camera, int role, int flag) {
  clearLastError();
  MultiAvatarManager* manager = requireManager();
  // The role must be the index of an existing avatar. This also keeps a negative role from
  // reaching the unsigned cast below.
  if (manager == nullptr || manager->AvatarAt(role) == nullptr) return;
  manager->PlayerBridge().BindCamera(camera, static_cast<unsigned>(role), flag);
}

CKLIB_API void CkSetStageplayCameras(int count) {
  clearLastError();
  if (MultiAvatarManager* manager = requireManager()) {
    manager->PlayerBridge().SetCameraCount(static_cast<unsigned>(count));
  }
}

}  // extern "C"
