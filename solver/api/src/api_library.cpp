// Exports of the library frame: start and stop, the last error, the version and the data folders.
#include "CkLib.h"
#include "ck/api/library_frame.h"
#include "ck/base/library_version.h"
#include "ck/session/data_play_raw.h"
#include "ck/session/plugin_manager.h"

using namespace ck;

extern "C" {

CKLIB_API void CkLibInit(void) {
  atBoundary([&] {
    if (!g_manager) g_manager = std::make_unique<MultiAvatarManager>();
    if (!PluginMngr::Instance().Start()) setLastError(kErrThreadStart);
  });
}

CKLIB_API void CkLibRelease(void) {
  atBoundary([&] {
    // The manager cannot go away under the frame or playback that is calling.
    if (refusedWherePlaybackRuns()) return;
    PluginMngr::Instance().Stop();
    // The playback thread calls back into the library: it ends before the manager goes.
    if (g_manager) g_manager->Playback().Release();
    g_manager.reset();
  });
}

CKLIB_API int CkGetLastErrorCode(void) { return lastErrorCode(); }

CKLIB_API const char* CkGetLastErrorMessage(void) { return lastErrorMessage(); }

CKLIB_API uint64_t CkGetLibVersion(void) {
  clearLastError();
  return readLibraryVersion();
}

CKLIB_API int CkSetDataFolders(const char* appDataFolder, const char* workingFolder) {
  return atBoundaryWithCode([&]() -> int {
    const ExportHold hold;
    MultiAvatarManager* manager = requireManager();
    if (manager == nullptr) return lastErrorCode();
    return setLastError(manager->SetDataFolders(appDataFolder, workingFolder));
  });
}

CKLIB_API void DisableBvhDataTcpOutput(void) { clearLastError(); }

CKLIB_API void CkEnableBvhDataGlobalDisplacement(void) { clearLastError(); }

CKLIB_API void CkPosTrackStop(void) { clearLastError(); }

CKLIB_API int CkPosTrackStart(void) {
  clearLastError();
  return 0;
}

CKLIB_API void Ck_TEST_Set_h0(void) {}

}  // extern "C"
