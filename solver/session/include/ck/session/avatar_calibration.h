// An avatar's pose calibration: the body model that collects the poses' samples, the steps done,
// the calibration file of the avatar's index, and the set-up a raw recording stored.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "CkLib/ck_library.h"
#include "CkLib/ck_solver.h"
#include "ck/base/vector_math.h"
#include "ck/solving/body_model.h"

namespace ck {

class Avatar;
class MultiAvatarManager;
struct AvatarSetupRecord;

// Which parts of an avatar's set-up a raw recording's revision stores.
struct RecordedSetupContents {
  bool calibrationSamples = false;
  bool bodyDimensions = false;
  bool orthogonalDirections = false;  // directions made orthogonal after reading (older files)
  bool integralState = false;
  bool props = false;
};

class AvatarCalibration final : public ICalibrationProgressDelegate {
 public:
  AvatarCalibration(Avatar& avatar, MultiAvatarManager& manager);
  ~AvatarCalibration();
  AvatarCalibration(const AvatarCalibration&) = delete;
  AvatarCalibration& operator=(const AvatarCalibration&) = delete;

  const BodyModel& GetBodyModel() const { return *bodyModel_; }

  // When the pose is known and the binding allows it (0), the avatar collects samples of the
  // pose; error 601 otherwise.
  int StartPoseCalibration(int pose);
  // A finished pose calibrates the solver, the BVH output and the bone transforms, and is saved.
  void OnCalibrationProgress(int pose, double fraction) override;
  void ResetCalibrationSteps();
  bool IsCalibrationStepDone(int pose) const;
  bool IsCalibrating() const { return calibrating_ != 0; }
  int CalibrationPose() const { return calibrationPose_; }
  std::uint32_t CalibratedSteps() const { return calibratedSteps_; }
  void SetCalibratedSteps(std::uint32_t mask) { calibratedSteps_ = mask; }
  // Suit type of the body model.
  void SetSuitType(int type);

  // 1 when the calibration file of this avatar index was written (error 7 when it could not be);
  // 0 without writing while no app data folder is set.
  int SaveCalibrationFile();
  // Applies the calibration file of this avatar index: 0, or error 6 (missing) or 16 (not a
  // sound calibration file), or 503 when the file's name was too long to take (the rest still
  // applies). A file that carries another index is ignored.
  int LoadCalibrationFile();
  // The calibration record: body model results, index, name and body dimensions.
  void FillCalibrationRecord(CalibrationData* out);
  // Body dimensions, name and body model from the record (its index is not read), then the
  // solver, the BVH output and the bone transforms follow the new calibration. 0, or 503 when
  // the name was too long to take (the old one stays; the rest still applies).
  int ApplyCalibrationRecord(const CalibrationData& record);
  // The solver and the BVH output take the body model's calibration.
  void ApplyCalibrationData();
  // The calibration reference of the bone transforms, from the two per-bone direction sets.
  void SetCalibrationReference(const Eigen::Vector3f first[], const Eigen::Vector3f second[]);
  // Body, calibration, binding, solver parameters, integral state and props as a raw recording
  // stored them; `has` says which of them the file's revision carries.
  void ApplyRecordedSetup(const AvatarSetupRecord& record, const RecordedSetupContents& has);

  // The two angles last given to RotateModel.
  void GetPitchAndRoll(double* pitch, double* roll) const;
  // Tilts the calibrated leg directions; nothing while uncalibrated.
  void RotateModel(double a, double b);

  // While a pose is calibrated, a parsed frame (from the input) becomes its samples; false
  // otherwise.
  bool CollectPoseSamples(const float (*quaternions)[4], const float (*accelerations)[3]);

 private:
  Avatar& avatar_;
  MultiAvatarManager& manager_;
  std::unique_ptr<BodyModel> bodyModel_;
  // Set by the calibration's start (client thread) and end (the thread pushing packets), read by
  // queries from any thread; the samples themselves are only touched under the frame road lock.
  std::atomic<int> calibrating_{0};
  std::atomic<int> calibrationPose_{0};
  std::uint32_t calibratedSteps_ = 0;
};

}  // namespace ck
