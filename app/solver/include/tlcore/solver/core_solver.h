// The process-wide owner of the library. Its first use starts the library; its set-up hands the
// application's player factory to the library; it holds the default joint-sensor maps, the
// application's running mode with the delegates that follow it, and the sensor-combination
// tables with the placement of a suit's floating sensors. GUI thread only; no lock.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "tlcore/solver/core_solver_base.h"
#include "tlcore/solver/join_sensor_map.h"
#include "tlcore/solver/render_provider.h"

namespace tlcore {
namespace solver {
namespace internal {
class StageplayFactor;
}

class CoreSolver : public CoreSolverBase {
 public:
  class IDelegate {
   public:
    virtual ~IDelegate() = default;
    virtual void OnRunningModeChanging(int /*newMode*/, int /*oldMode*/) {}
    virtual void OnRunningModeChanged(int /*newMode*/, int /*oldMode*/) {}
    // On the thread that pre-calculates a recording.
    virtual void OnRawFileLoadingProgress(int /*current*/, int /*total*/) {}
  };

  // Application running modes: 0 no source, 1 live equipment (library real time), 2 a recording
  // (library raw-file processing), 3 unused.
  enum RunningMode { kNoSource = 0, kLive = 1, kRecording = 2, kOther = 3 };

  // Sensor combination modes: 0 left arm, 1 upper body, 2 full body, 3 lower body, 4 right arm,
  // 5 undetermined.
  enum CombinationMode { kLeftArm, kUpperBody, kFullBody, kLowerBody, kRightArm, kUndetermined };

  using Bones = std::vector<int>;
  using SensorIds = std::vector<std::uint8_t>;
  using SensorToBone = JoinSensorMap::SensorToBone;

  // The process-wide object; the first call starts the library.
  static CoreSolver* GetInstance();

  // Starts the library and opens the device layer's road to its raw recording
  // (EquipmentsManager::StartExportRawData).
  CoreSolver();
  // Closes that road and destroys the player factory; makes no library call.
  ~CoreSolver() override;
  // Closes the device layer's road to the raw recording, then ends the player and the library.
  void Release() override;

  // Creates the player factory and hands it to the library, and builds the default join maps.
  // Start-up calls it once; later calls do nothing.
  void Initialize();
  int GetRunningMode() const { return runningMode_; }
  // Enters a mode: delegates hear OnRunningModeChanging, the library switches, then they hear
  // OnRunningModeChanged. A change asked for during those notifications is ignored.
  void SetRunningMode(int mode, bool notify);
  // Appended; not owned. Removing takes out the first match.
  void AddDelegate(IDelegate* delegate);
  void RemoveDelegate(IDelegate* delegate);

  // Family 0 (legacy) -> the legacy map, 1 (Tamber hub) -> the Tamber map, else null.
  JoinSensorMap* GetJoinSensorMap(int family);
  void SetLegacyJoinSensorMap(JoinSensorMap map);
  void SetTamberJoinSensorMap(JoinSensorMap map);

  internal::StageplayFactor* GetStageplayFactor() const { return factor_.get(); }
  AbstractRenderProvider* GetRenderProvider() const;
  void SetRenderProvider(AbstractRenderProvider* provider);

  // Family 1: the replaceable bones; family 2: the bones of the legacy map; else none.
  Bones GetDefaultBoneList(int family);
  // Families 1 and 2: the floating ids 163 and 164; else none.
  static SensorIds GetDefaultSensorIdList(int family);

  static const Bones& GetFingerBones();
  static bool HasFingerBone(const Bones& bones);
  // The bones a mode requires (modes 0 and 4: the forearm only); none for other modes.
  static Bones GetCombinationBones(int mode);
  static bool IsSensorCombinationMode(const Bones& bones, int mode);
  // The first of the modes 2, 1, 4, 0, 3 the bones form, else 5.
  static int DetectSensorCombinationMode(const Bones& bones);

  // Places the floating sensors (163, 164) of a suit on free bones so that the actor reaches the
  // best combination mode; the map (sensor id -> bone) is changed in place. Returns 1 when the
  // placement was a choice the user may want to check, else 0. Only as many sensors are placed as
  // bones could be chosen.
  static int ComputeTamberJoinMap(const SensorIds& ids, SensorToBone& map);
  static int ComputeDrivaraJoinMap(const SensorIds& ids, SensorToBone& map);
  // The best sequence of k pool bones to add to the fixed bones; empty when the pool is smaller
  // than k.
  static Bones ComputeSensorCombination(const Bones& pool, const Bones& fixed, int k);

  // Forwards to every delegate.
  void OnRawFileLoadingProgress(int current, int total) override;

 private:
  std::vector<IDelegate*> delegates_;
  int runningMode_ = kNoSource;
  int pendingMode_ = -1;  // the mode being entered, -1 when no change is under way
  std::unique_ptr<internal::StageplayFactor> factor_;
  JoinSensorMap tamberMap_;
  JoinSensorMap legacyMap_;
};

}  // namespace solver
}  // namespace tlcore
