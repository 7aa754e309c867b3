// Everything the library does for one avatar: sensor binding, calibration, solver parameters,
// and the device data that goes in. Each per-avatar call takes the actor and passes its avatar
// index. The library's calibration-progress and prop-data callbacks become virtual calls.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>

#include "tlcore/solver/actors_manager_base.h"
#include "tlcore/solver/records.h"

namespace tlcore {
namespace solver {

class ActorSolverBase {
 public:
  // Registers the calibration-progress and prop-data callbacks with this object.
  ActorSolverBase();
  virtual ~ActorSolverBase();
  ActorSolverBase(const ActorSolverBase&) = delete;
  ActorSolverBase& operator=(const ActorSolverBase&) = delete;

  // Solving thread, with the library's frame locks held: must not push data or wait for the GUI.
  virtual void OnCalibrationProgress(BaseActor* actor, double progress) = 0;
  virtual void OnPropData(BaseActor* actor, const PropData* data) = 0;

  // One device frame into the solver, under the solver mutex; solved on the calling thread.
  void PushData(const std::uint8_t* frame, int length, const BaseActor* actor);
  // Serialises data pushes; whoever renumbers avatars holds it so that no frame is pushed
  // meanwhile.
  std::mutex& SolverMutex() { return solverMutex_; }

  // Sensor binding.
  void BindSensor(int bone, std::uint8_t sensorId, const BaseActor* actor);
  void RemoveSensor(int bone, const BaseActor* actor);
  void ResetBoneMapping(const BaseActor* actor);
  int GetSensorId(int bone, const BaseActor* actor);
  int GetBoneIndexBySensorId(std::uint8_t sensorId, const BaseActor* actor);
  // Props hang on bones 160 to 164; true when the library accepted.
  bool PropBindSensor(const BaseActor* actor, int bone, std::uint8_t sensorId);
  bool PropRemoveSensor(const BaseActor* actor, int bone);
  // Accelerometer range in g: 8, 16 or 24 (25 when the library reports something else). Setting
  // any other range makes no call.
  int GetSensorAcceleratorType(int bone, const BaseActor* actor);
  void SetSensorAcceleratorType(int bone, int rangeG, const BaseActor* actor);
  // Combination modes as the application counts them (0 left arm ... 4 right arm, 5 undetermined).
  // A mode the library cannot take or refuses leaves the library's error text in the debug log.
  int GetSensorCombinationMode(const BaseActor* actor);
  void SetSensorCombinationMode(int mode, const BaseActor* actor);

  // Calibration; poses 0 to 3 (T, A, S, head bend), any other makes no call.
  void CalibrateAvatar(int pose, const BaseActor* actor);
  void ResetCalibrationSteps(const BaseActor* actor);
  void GetCalibrationData(const BaseActor* actor, CalibrationData* out);
  void SetCalibrationData(const BaseActor* actor, const CalibrationData* data);
  void GetBoneDimensions(BoneDimensions* out, const BaseActor* actor);
  void SetBoneDimensions(const BoneDimensions* dimensions, const BaseActor* actor);

  // Solver parameters.
  void GetKalmanParams(KalmanParameters* out, const BaseActor* actor);
  void SetKalmanParams(const KalmanParameters* params, const BaseActor* actor);
  void GetSmoothFactor(SmoothFactor* out, const BaseActor* actor);
  void SetSmoothFactor(const SmoothFactor* factor, const BaseActor* actor);
  void EnableSmoothFilter(bool enable, const BaseActor* actor);
  bool IsSmoothFilterEnabled(const BaseActor* actor);
  void EnableClimbContact(bool enable, const BaseActor* actor);
  // Levels 0 to 2; any other makes no call.
  void EnableMagneticImmune(int level, const BaseActor* actor);
  void SetJointStiffness(double stiffness, const BaseActor* actor);
  void SetStepStiffness(double stiffness, const BaseActor* actor);
  void SetStepConstraint(double constraint, const BaseActor* actor);
  int GetStiffnessPercent(float* joint, float* step, float* stepConstraint, const BaseActor* actor);
  void SetGroundHeight(float height, const BaseActor* actor);
  float GetGroundHeight(const BaseActor* actor);
  void SetDataAcquisitionFrequency(int hz, const BaseActor* actor);
  int GetDataAcquisitionFrequency(const BaseActor* actor);

  // Receiving rate per bone into 255 floats; the entries past the library's count are zeroed.
  // Returns the library's count (-1 on error, every entry then zero).
  int GetSensorReceivingStatus(float* rates, const BaseActor* actor);

  // Orientation and position of the model.
  void RotateFaceDirection(double angle, const BaseActor* actor);
  void RotateModel(double pitch, double roll, const BaseActor* actor);
  void ZeroOutPosition(const BaseActor* actor);
  // Re-solves frames start to end of the open recording.
  void CalculateFrames(int start, int end, const BaseActor* actor);

  // The library's callbacks; the user data is the registering object.
  static void CalibrationProgressTrampoline(void* self, int avatar, int pose, float progress);
  static void PropDataTrampoline(void* self, int avatar, const PropData* data);

 protected:
  // The list that turns the avatar index of a callback into an actor.
  void SetActorsManager(ActorsManagerBase* manager) { actorsManager_.store(manager); }
  ActorsManagerBase* GetActorsManager() const { return actorsManager_.load(); }

 private:
  BaseActor* ActorOfCallback(int avatar) const;

  std::atomic<ActorsManagerBase*> actorsManager_{nullptr};
  std::mutex solverMutex_;  // see SolverMutex
};

}  // namespace solver
}  // namespace tlcore
