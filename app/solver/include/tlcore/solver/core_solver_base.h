// Library-wide switches, the start and end of the library, and its 3D player.
#pragma once

#include <array>
#include <cstdint>

namespace tlcore {
namespace solver {
namespace stage_play {
class IStageplayFactory;
}

class CoreSolverBase {
 public:
  // Starts the library (CkLibInit) and reads its version. Must run before any other facade object
  // is made: their constructors register callbacks with the library.
  CoreSolverBase();
  // Makes no library call: the library has been released by then.
  virtual ~CoreSolverBase();
  CoreSolverBase(const CoreSolverBase&) = delete;
  CoreSolverBase& operator=(const CoreSolverBase&) = delete;

  // Called while a recording is pre-calculated, on the thread that pre-calculates it.
  virtual void OnRawFileLoadingProgress(int current, int total) = 0;

  // The library's version: major, minor, build, revision.
  const std::uint16_t* GetLibVersion() const { return version_.data(); }

  // Hands the player factory to the library, then registers the raw-file loading callback. The
  // player's handle is not kept: nothing asks for it.
  void CreateStageplay(stage_play::IStageplayFactory* factory);
  // Ends the player, then the library; no library call is valid afterwards.
  virtual void Release();

  // Library running mode: 0 real time, 1 raw-file processing; any other makes no call.
  void SetRunningMode(int mode);
  // Device family 0 (legacy) and 2 (Drivara) select suit type 0, family 1 (Tamber hub) type 1;
  // any other makes no call.
  void SetSensorSuitType(int family);
  void EnableFootLock(bool enable);
  bool IsFootLockEnabled();
  void EnableLostDataFitting(bool enable);
  void EnableGameModeForFingers(bool enable);
  // Solves every frame of the open recording; the frame count, 0 on failure.
  int PreCalculateRawFile(bool useEditFile);
  void SetDataFolders(const char* dataFolder, const char* workFolder);
  void SetFeetContactOptimizationLevel(int level);

  static void RawFileLoadingTrampoline(void* self, int current, int total);

 private:
  std::array<std::uint16_t, 4> version_{};
};

}  // namespace solver
}  // namespace tlcore
