// The per-avatar motion solver: one frame of bone samples in, one CalculatedFrame out. It estimates
// position and velocity of the 21 body segments with a constrained Kalman filter, holds the body
// on the ground through foot, hand and hip contacts and optionally smooths the result.
#pragma once

#include <Eigen/Dense>
#include <Eigen/Sparse>
#include <chrono>
#include <cstdint>
#include <mutex>

#include "CkLib/ck_solver.h"
#include "ck/base/standard_bone_table.h"
#include "ck/base/vector_math.h"
#include "ck/solving/acceleration_check.h"
#include "ck/solving/body_contacts.h"
#include "ck/solving/calculated_frame.h"
#include "ck/solving/foot_model.h"
#include "ck/solving/kalman_filter.h"
#include "ck/solving/limb_heading_corrector.h"
#include "ck/solving/part_lengths.h"
#include "ck/solving/smoothing_filter.h"
#include "ck/solving/solver_state.h"

namespace ck {

class BodyModel;
class SensorBindingTable;
class StoredFrame;
class SegmentMassTable;
struct SensorScaleTable;

// Receives every solved frame.
class ICalculatedFrameHandleDelegate {
 public:
  virtual void OnCalculatedFrame(CalculatedFrame* frame) = 0;

 protected:
  ~ICalculatedFrameHandleDelegate() = default;
};

constexpr int kJointSlots = 169;

// The pipeline of a frame reads top to bottom in RunPipeline; its steps are private. The contact
// logic and the accumulated estimate live in their own classes, reached through Contacts() and
// Snapshot().
class Kalmansteps {
 public:
  // frequencyPause: a pause after a frequency change, for frames in flight at the old rate to
  // drain. None by default: the library's frame road lock keeps every frame out while the rate
  // changes, and a pause under that lock would hold up every pushing thread.
  explicit Kalmansteps(std::chrono::milliseconds frequencyPause = std::chrono::milliseconds(0));
  // Waits for an operation that holds the solver mutex.
  ~Kalmansteps();

  // Set-up, in the owner's order: delegate, body model, tables, Initialize, parameters, masses,
  // body dimensions.
  void SetDelegate(ICalculatedFrameHandleDelegate* delegate) { delegate_ = delegate; }
  // Read only: the pose calibration owns the model.
  void SetBodyModel(const BodyModel* model);
  // The scale table gives the acceleration limits, the binding which bone carries a sensor;
  // either may be absent.
  void SetSensorTables(const SensorScaleTable* scale, const SensorBindingTable* binding) {
    accelerationCheck_.SetScaleTable(scale);
    accelerationCheck_.SetBindingTable(binding);
  }
  void SetSegmentMassTable(const SegmentMassTable* table) { contacts_.SetSegmentMassTable(table); }
  int Initialize();
  void SetBodyDimensions(const BodyDimensions& dims);
  // After a pose calibration: body directions, foot soles and the leg heading reference.
  void ApplyCalibration();

  // Parameters. Both refuse a frequency of 0 or below (returning false and changing nothing):
  // the frame period would be infinite or negative.
  bool SetKalmanParams(const KalmanParams& params);
  KalmanParams* GetKalmanParams() { return &params_; }
  const KalmanParams* GetKalmanParams() const { return &params_; }
  bool SetFrequency(int hz);
  double PDamping() const { return pDamping_; }
  void SetPDamping(double value) { pDamping_ = value; }
  void SetSpineFactors(double a, double b) {
    spineFactorA_ = a;
    spineFactorB_ = b;
  }
  // Magnetic immunity: 0 off, 1 on in mode 1, 2 on in mode 0; off keeps the mode.
  void SetMagneticImmuneLevel(int level);
  int MagneticImmuneLevel() const;

  // Solving.
  void SolveAndNotify(int frameIndex, const float (*quats)[4], const float (*acc)[3],
                      const float (*rates)[3]);
  // Re-solves a stored frame of a recording from its own input (input is the frame laid out
  // whole), writes the results back into it and notifies the delegate with the solver's frame.
  void SolveStoredFrame(StoredFrame* stored, const CalculatedFrame& input);
  // Takes one frame's orientations and turns its vectors into the solver frame, without a solve.
  void SetSensorFrame(const float (*quats)[4], const float (*acc)[3], const float (*rates)[3]);
  // Points a frame that is not solved at the solver's global arrays, state and covariance.
  void LinkLastSolve(CalculatedFrame* frame);
  void PlaceFeetFromState(const double* state);

  // Contacts. Edits arrive under the solver mutex.
  BodyContacts& Contacts() { return contacts_; }
  void ApplyContactEdits(const CalculatedFrame* frame);
  // Moves foot 3 or 6 so that its sole point `point` lies on target (foot lock).
  void LockFootAt(int bone, int point, const Eigen::Vector3f& target);
  // Bone 3 or 6: the foot's contact point index and position; other bones: nothing written.
  void GetFootContactPoint(int bone, int* index, Eigen::Vector3f* point) const;

  // Integral state.
  void ClearIntegralState();
  int GetIntegralState(IntegralState* record) const;
  void SetIntegralState(const IntegralState* record);
  void RestoreFrameState(const CalculatedFrame* frame);
  // Replaces state and work state (126 values); any other size is ignored.
  void UpdateXt(const Eigen::VectorXd& values);
  void ZeroOutPosition(const Eigen::Vector3f& offset);
  const SolverState& Snapshot() const { return snapshot_; }
  void SetIntegralStateVersion(int version) { snapshot_.SetVersion(version); }

  // Read-outs.
  SmoothingFilter* GetSmoothingFilter() { return &smoothing_; }
  CalculatedFrame& Frame() { return frame_; }
  const KalmanFilter& Filter() const { return filter_; }
  const Eigen::Vector3f& DistalArm(int segment) const { return distalArm_[segment]; }
  // Segment part lengths and the derived body sizes.
  const PartLengths& Lengths() const { return lengths_; }
  // Replaces the part lengths as they are (recorded set-ups); the feet keep their shape.
  void SetPartLengths(const PartLengths& lengths) { lengths_ = lengths; }

 private:
  // Steps of the pipeline, in the order RunPipeline calls them.
  int SolveFrame(int frameIndex, const float (*quats)[4], const float (*acc)[3],
                 const float (*rates)[3]);
  void RunPipeline(int frameIndex);
  void EnableMagneticImmune(int flag) { magneticImmune_ = flag; }
  void SetMagneticImmuneMode(int mode) { legCorrector_.SetMode(mode); }
  void ComputeSegmentArms(const float (*q)[4]);
  void ComputeArmVelocities(const float (*omega)[3]);
  // Hip vector, filter inputs, prediction, joint targets, correction.
  void FilterStep();
  void BuildControlInput();
  void BuildProcessNoise();
  void BuildJointNoise();
  void BuildJointTargets();
  void PlaceFeet(const double* state);
  void ComputeJointPositions(const double* state);
  void FillFrame(int frameIndex, const double* published, const float (*publishedQuats)[4]);

  void ReloadFrameInput(const double* state, const float (*quats)[4], const float (*acc)[3],
                        const float (*rates)[3]);
  void RefreshJointsAndFeet(const double* state);
  void WriteInitialState();
  void ReshapeFeet();
  void ApplyFrequency(int hz);

  AccelerationCheck accelerationCheck_;
  int badAcceleration_[kBoneCount] = {};
  // Guards the estimates and the filter between a frame's filter step and the operations that
  // replace or move the state from the owner's threads.
  mutable std::mutex mutex_;
  const BodyModel* bodyModel_ = nullptr;
  LimbHeadingCorrector legCorrector_;
  ICalculatedFrameHandleDelegate* delegate_ = nullptr;
  Eigen::Vector3d hipVector_ = Eigen::Vector3d::Zero();
  Eigen::Vector3d hipVectorVelocity_ = Eigen::Vector3d::Zero();
  Eigen::Vector3d bodyForward_{0, 1, 0};
  Eigen::Vector3d bodyDown_{0, 0, 1};
  Eigen::Vector3d bodyLeft_{1, 0, 0};
  CalculatedFrame frame_;
  FootModel leftFoot_;
  FootModel rightFoot_;
  KalmanParams params_{};
  int magneticImmune_ = 0;
  SmoothingFilter smoothing_;
  SolverState snapshot_;
  KalmanFilter filter_;
  PartLengths lengths_;

  Eigen::Vector3f distalArmVelocity_[kBoneCount];
  Eigen::Vector3f proximalArmVelocity_[kBoneCount];
  double pDamping_ = 0.99;
  double spineFactorA_ = 0.6666;
  double spineFactorB_ = 0.6666;
  int segmentCount_ = kSegmentCount;
  float input_[kBoneCount][4] = {};
  float inputAccelerations_[kBoneCount][3] = {};
  float inputAngularRates_[kBoneCount][3] = {};
  Eigen::Vector3f distalArm_[kBoneCount];
  Eigen::Vector3f proximalArm_[kBoneCount];
  Eigen::Vector3f hipOffset_ = Eigen::Vector3f::Zero();
  float quaternions_[kBoneCount][4] = {};
  float publishedQuaternions_[kBoneCount][4] = {};  // with the smoothed body segments
  // In the frame record's form, which the solved frame points at.
  float globalAngularRates_[kBoneCount][3] = {};
  float globalAccelerations_[kBoneCount][3] = {};
  float jointStarts_[kJointSlots][3] = {};
  float jointEnds_[kJointSlots][3] = {};
  std::chrono::milliseconds frequencyPause_{0};
  // Last: it reads the parameters, lengths, feet, accelerations and estimates above.
  BodyContacts contacts_;
};

}  // namespace ck
