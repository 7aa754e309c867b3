/*
 * Wraps the library's lifetime and its global switches. The constructor initializes the library,
 * CreateStageplay gives it a factory and hooks up the loading progress, and Release takes both
 * down again. Progress comes back through a static trampoline to a virtual method.
 */
#include "tlcore/solver/core_solver_base.h"

#include "CkLib.h"

namespace tlcore {
namespace solver {

CoreSolverBase::CoreSolverBase() {
  CkLibInit();
  const std::uint64_t packed = CkGetLibVersion();
  for (std::size_t part = 0; part < version_.size(); ++part) {
    // The lowest 16 bits come first: 0x00030002 gives 2 for part 0 and 3 for part 1.
    version_[part] = static_cast<std::uint16_t>(packed >> (16 * part));
  }
}

CoreSolverBase::~CoreSolverBase() = default;

void CoreSolverBase::CreateStageplay(stage_play::IStageplayFactory* factory) {
  CkCreateStageplay(factory);
  CkRegisterRawFileLoadingProgressHandle(this, &CoreSolverBase::RawFileLoadingTrampoline);
}

void CoreSolverBase::Release() {
  // The stage play belongs to the library, so it is closed before the library is released.
  CkCloseStageplay();
  CkLibRelease();
}

void CoreSolverBase::SetRunningMode(int mode) {
  if (mode == 0 || mode == 1) CkSetRunningMode(mode);
}

void CoreSolverBase::SetSensorSuitType(int family) {
  switch (family) {
    case 0:
    // Families 0 and 2 share the library's suit type 0; an unknown family leaves the current type
    // as it is.
    case 2:
      CkSetSensorSuitType(0);
      break;
    case 1:
      CkSetSensorSuitType(1);
      break;
    default:
      break;
  }
}

void CoreSolverBase::EnableFootLock(bool enable) { CkEnableFootLock(enable ? 1 : 0); }

bool CoreSolverBase::IsFootLockEnabled() { return CkIsEnabledFootLock() == 1; }

void CoreSolverBase::EnableLostDataFitting(bool enable) { CkEnableLostDataFitting(enable ? 1 : 0); }

void CoreSolverBase::EnableGameModeForFingers(bool enable) {
  CkEnableGameModeForFingers(enable ? 1 : 0);
}

int CoreSolverBase::PreCalculateRawFile(bool useEditFile) {
  return CkPreCalculateRawFile(useEditFile ? 1 : 0);
}

void CoreSolverBase::SetDataFolders(const char* dataFolder, const char* workFolder) {
  CkSetDataFolders(dataFolder, workFolder);
}

void CoreSolverBase::SetFeetContactOptimizationLevel(int level) {
  CkSetFeetContactOptimizationLevel(static_cast<unsigned>(level));
}

void CoreSolverBase::RawFileLoadingTrampoline(void* self, int current, int total) {
  // The cast is valid because CreateStageplay registers this as a CoreSolverBase*.
  static_cast<CoreSolverBase*>(self)->OnRawFileLoadingProgress(current, total);
}

}  // namespace solver
}  // namespace tlcore
