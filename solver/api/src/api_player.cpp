// Exports of the 3D player: create and close it, roles, cameras and layout calls.
#include "CkLib.h"
#include "ck/api/library_frame.h"
#include "ck/session/stageplay_wrapper.h"

using namespace ck;

extern "C" {

// Forwards the 3D player's calls to the manager's PlayerBridge. Creation returns the player's
// handle as a 64-bit integer, or 0 with an error set when the manager, the factory or the new
// handle is null. The role, camera and layout calls take no handle, because they act on the one
// bridge the manager owns. Those calls and the creation take an ExportHold before they touch the
// manager.
CKLIB_API uint64_t CkCreateStageplay(void* factory) {
  return atBoundary<uint64_t>(0, [&]() -> uint64_t {
    const ExportHold hold;
    MultiAvatarManager* manager = requireManager();
    if (manager == nullptr) return 0;
    if (factory == nullptr) {
      setLastError(kErrInvalidPointer);
      return 0;
    }
    void* handle = manager->PlayerBridge().Create(factory, 0);
    if (handle == nullptr) {
      setLastError(kErrCreateStageplay);
      return 0;
    }
    return static_cast<uint64_t>(reinterpret_cast<std::uintptr_t>(handle));
  });
}

// Tests g_manager directly instead of calling requireManager, so closing without a manager returns
// without setting error 1. Rendering stops before the player is destroyed; keep that order.
CKLIB_API void CkCloseStageplay(void) {
  atBoundary<LastError::kKept>([&] {
    if (!g_manager) return;
    g_manager->PlayerBridge().StopRendering();
    g_manager->PlayerBridge().Destroy();
  });
}

CKLIB_API void CkStageplayMarkRole(int a, int b) {
  atBoundary([&] {
    const ExportHold hold;
    if (MultiAvatarManager* manager = requireManager()) {
      manager->PlayerBridge().MarkRole(static_cast<unsigned>(a), static_cast<unsigned>(b));
    }
  });
}

CKLIB_API void CkStageplayResizeToParent(void) {
  atBoundary([&] {
    const ExportHold hold;
    if (MultiAvatarManager* manager = requireManager()) manager->PlayerBridge().AutoResize();
  });
}

CKLIB_API void CkEnableStageplayCameraBind(int camera, int role, int flag) {
  atBoundary([&] {
    const ExportHold hold;
    MultiAvatarManager* manager = requireManager();
    // avatarAt records the error for a role without an avatar, so a negative role is refused
    // before the cast to unsigned below.
    if (manager == nullptr || avatarAt(*manager, role) == nullptr) return;
    setLastError(manager->PlayerBridge().BindCamera(camera, static_cast<unsigned>(role), flag));
  });
}

CKLIB_API void CkSetStageplayCameras(int count) {
  atBoundary([&] {
    const ExportHold hold;
    if (MultiAvatarManager* manager = requireManager()) {
      manager->PlayerBridge().SetCameraCount(static_cast<unsigned>(count));
    }
  });
}

}  // extern "C"
