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
#include "ck/solving/calculated_frame.h"
#include "ck/solving/foot_model.h"
#include "ck/solving/kalman_filter.h"
#include "ck/solving/limb_heading_corrector.h"
#include "ck/solving/smoothing_filter.h"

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

constexpr int kPartLengthCount = 23;
constexpr int kContactCount = 5;  // bones 0, 3, 6, 10, 14 in this order
constexpr int kJointSlots = 169;

struct ContactRecord {
  std::int32_t bone;
  std::int32_t contact;
};

// Contact states forced from outside for the next frame (contact editing, CkSetNextFrameContact).
struct ContactOverride {
  std::int32_t bone;
  std::int32_t set;
  std::int32_t state;
};

struct ContactOverrides {
  ContactOverride entries[kContactCount];
};

// Position of a contact bone in the five-entry contact tables, or -1.
int contactSlotOf(int bone);

// Segment part lengths (metres) and the derived body sizes.
struct PartLengths {
  float firstPart[kPartLengthCount] = {};
  float secondPart[kPartLengthCount] = {};
  float heelHeight = 0.06f;
  float hipWidth = 0.2f;
  float hipHeight = 0;
};

class Kalmansteps {
 public:
  Kalmansteps();
  ~Kalmansteps();
  Kalmansteps(const Kalmansteps&) = delete;
  Kalmansteps& operator=(const Kalmansteps&) = delete;

  // Set-up, in the owner's order: delegate, body model, tables, Initialize, parameters, masses,
  // body dimensions.
  void SetDelegate(ICalculatedFrameHandleDelegate* delegate) { delegate_ = delegate; }
  void SetBodyModel(BodyModel* model);
  void SetScaleTable(const SensorScaleTable* table) { scaleTable_ = table; }
  void SetBindingTable(const SensorBindingTable* table) { bindingTable_ = table; }
  void SetSegmentMassTable(const SegmentMassTable* table) { massTable_ = table; }
  int Initialize();
  void SetBodyDimensions(const BodyDimensions& dims);
  // After a pose calibration: body directions, foot soles and the leg heading reference.
  void ApplyCalibration();

  // Parameters. Both refuse a frequency of 0 or below (returning false and changing nothing):
  // the frame period would be infinite or negative.
  bool SetKalmanParams(const KalmanParams& params);
  KalmanParams* GetKalmanParams() { return &params_; }
  bool SetFrequency(int hz);
  // A pause after a frequency change, for frames in flight at the old rate to drain. None by
  // default: the library's frame road lock keeps every frame out while the rate changes, and a
  // pause under that lock would hold up every pushing thread.
  void SetFrequencyChangePause(std::chrono::milliseconds pause) { frequencyPause_ = pause; }
  void SetStepConstraint(double level);
  void EnableClimbContact(int flag);
  void ResetClimbContact();
  double PDamping() const { return pDamping_; }
  void SetPDamping(double value) { pDamping_ = value; }
  void SetSpineFactors(double a, double b) {
    spineFactorA_ = a;
    spineFactorB_ = b;
  }
  double SpineFactorA() const { return spineFactorA_; }

  // Solving.
  void SolveAndNotify(int frameIndex, const float (*quats)[4], const float (*acc)[3],
                      const float (*rates)[3]);
  int SolveFrame(int frameIndex, const float (*quats)[4], const float (*acc)[3],
                 const float (*rates)[3]);
  // Re-solves a stored frame of a recording from its own input, writes the results back into it
  // and notifies the delegate with the solver's frame.
  void SolveStoredFrame(StoredFrame* stored);
  // Takes one frame's orientations and turns its vectors into the solver frame, without a solve.
  void SetSensorFrame(const float (*quats)[4], const float (*acc)[3], const float (*rates)[3]);
  void ReloadFrameInput(const double* state, const float (*quats)[4], const float (*acc)[3],
                        const float (*rates)[3]);
  void PlaceFeetFromState(const double* state);
  void RefreshJointsAndFeet(const double* state);

  void EnableMagneticImmune(int flag) { magneticImmune_ = flag; }
  void SetMagneticImmuneMode(int mode) { legCorrector_.SetMode(mode); }
  int MagneticImmune() const { return magneticImmune_; }
  int MagneticImmuneMode() const { return legCorrector_.Mode(); }

  // Contacts.
  // Forces a contact bone's state for the next frame; false for a bone that is no contact bone.
  bool SetNextFrameContactState(int bone, int state);
  // The contact state of the last frame; -1 for a bone that is no contact bone.
  int PrevFrameContactState(int bone) const;
  const ContactRecord* Contacts() const { return contacts_; }
  ContactOverrides& Overrides() { return overrides_; }
  void ApplyContactEdits(const CalculatedFrame* frame);
  // Asked every frame whether stored frames of a recording dictate the contacts (raw-file
  // processing outside pre-calculation and priming); range re-solves are excluded separately.
  using ContactReplayQuery = bool (*)(const void* context);
  void SetContactReplayQuery(ContactReplayQuery query, const void* context) {
    replayQuery_ = query;
    replayContext_ = context;
  }
  // A fixed answer, for owners that know the mode up front.
  void SetContactReplay(bool on) { SetContactReplayQuery(on ? &always : nullptr, nullptr); }
  void SetResolving(bool on) { resolving_ = on ? 1 : 0; }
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
  int IntegralStateVersion() const { return integralStateVersion_; }
  void SetIntegralStateVersion(int version) { integralStateVersion_ = version; }

  // Read-outs.
  SmoothingFilter* GetSmoothingFilter() { return &smoothing_; }
  const FootModel& LeftFoot() const { return leftFoot_; }
  const FootModel& RightFoot() const { return rightFoot_; }
  // Position correction the contact step applied to a segment (0..20) in the last frame.
  Eigen::Vector3f DisplacementCorrection(int segment) const;

  // The arrays behind the published frame, also used by the avatar's frames that are not solved.
  float (*Quaternions())[4] { return quaternions_; }
  float (*GlobalAccelerations())[3] { return reinterpret_cast<float(*)[3]>(globalAccelerations_); }
  float (*GlobalAngularRates())[3] { return reinterpret_cast<float(*)[3]>(globalAngularRates_); }
  double* State() { return state_.data(); }
  const double* WorkState() const { return workState_.data(); }
  double* Covariance() { return filter_.Covariance().data(); }
  CalculatedFrame& Frame() { return frame_; }
  const float (*JointStarts() const)[3] { return jointStarts_; }
  const float (*JointEnds() const)[3] { return jointEnds_; }
  const Eigen::MatrixXd& CovarianceMatrix() const { return filter_.Covariance(); }
  const KalmanFilter& Filter() const { return filter_; }
  int BadAcceleration(int bone) const { return badAcceleration_[bone]; }
  const Eigen::Vector3f& DistalArm(int segment) const { return distalArm_[segment]; }

  // Segment part lengths and the derived body sizes.
  const PartLengths& Lengths() const { return lengths_; }
  // Replaces the part lengths as they are (recorded set-ups); the feet keep their shape.
  void SetPartLengths(const PartLengths& lengths) { lengths_ = lengths; }

  // Steps of the pipeline, open to the tests of each step.
  int CheckAcceleration(int bone, const float a[3]);
  float AccelerationRangeOf(int bone) const;
  void ComputeSegmentArms(const float (*q)[4]);
  void ComputeArmVelocities(const Eigen::Vector3f* omega);
  void PlaceFeet(const double* state);
  void ComputeJointPositions(const double* state);
  void BuildControlInput();
  void BuildProcessNoise();
  void BuildJointNoise();
  void BuildJointTargets();
  void DetectFootContacts();
  int IsFootContact(double depth, double accDeviation, double speed) const;
  void DetectHandContacts();
  void DetectHipContact();
  void ForceContactByCentreOfMass();
  int LowestContactCandidate() const;
  void BalanceFootContacts();
  void ApplyContactOverrides(ContactOverrides& overrides);
  void CorrectByFootContacts();
  void CorrectByHandContacts();
  void CorrectByHipContact();
  // Depth of a hand that rests on the ground: the standing body's ankles, plus the ground height.
  double HandSupportDepth() const;
  Eigen::VectorXd& MutableWorkState() { return workState_; }

 private:
  void RunPipeline(int frameIndex);
  // Hip vector, filter inputs, prediction, joint targets, correction.
  void FilterStep();
  void WriteInitialState();
  void ReshapeFeet();
  void SetContact(int bone, int contact);
  int ContactOf(int bone) const;
  double AccelerationDeviation(int bone) const;
  bool HandLikeContact(int bone, double z, double limit) const;
  Eigen::Vector3f PositionOf(const Eigen::VectorXd& s, int segment) const;
  Eigen::Vector3f VelocityOf(const Eigen::VectorXd& s, int segment) const;
  // Pulls every segment but the excluded ones back by the contact error.
  void ShiftBody(const double delta[3], const double velocity[3], int exclude1, int exclude2);
  void FootError(const FootModel& foot, double delta[3]) const;
  void CorrectFoot(int bone, const FootModel& foot);
  void HandError(int bone, double delta[3]) const;
  void CorrectHand(int bone);
  void FillFrame(int frameIndex, const double* published, const float (*publishedQuats)[4]);
  void ApplyFrequency(int hz);

  Eigen::Vector3f lastAcceleration_[kBoneCount];
  int badAcceleration_[kBoneCount] = {};
  mutable std::mutex mutex_;
  BodyModel* bodyModel_ = nullptr;
  LimbHeadingCorrector legCorrector_;
  ICalculatedFrameHandleDelegate* delegate_ = nullptr;
  const SensorScaleTable* scaleTable_ = nullptr;
  const SensorBindingTable* bindingTable_ = nullptr;
  const SegmentMassTable* massTable_ = nullptr;
  Eigen::Vector3d hipVector_ = Eigen::Vector3d::Zero();
  Eigen::Vector3d hipVectorVelocity_ = Eigen::Vector3d::Zero();
  double savedG_ = 1.0;
  Eigen::Vector3d bodyForward_{0, 1, 0};
  Eigen::Vector3d bodyDown_{0, 0, 1};
  Eigen::Vector3d bodyLeft_{1, 0, 0};
  double trackedPositions_[9] = {};
  CalculatedFrame frame_;
  FootModel leftFoot_;
  FootModel rightFoot_;
  KalmanParams params_{};
  double savedStepThresholds_[3] = {};
  int climbContact_ = 0;
  int magneticImmune_ = 0;
  SmoothingFilter smoothing_;
  Eigen::VectorXd workState_;
  Eigen::VectorXd state_;

  KalmanFilter filter_;
  PartLengths lengths_;

  Eigen::Vector3f distalArmVelocity_[kBoneCount];
  Eigen::Vector3f proximalArmVelocity_[kBoneCount];
  double pDamping_ = 0.99;
  double spineFactorA_ = 0.6666;
  double spineFactorB_ = 0.6666;
  ContactOverrides overrides_{};
  ContactRecord contacts_[kContactCount];
  int integralStateVersion_ = 1;
  int segmentCount_ = kSegmentCount;
  std::uint8_t resolving_ = 0;
  static bool always(const void*) { return true; }
  ContactReplayQuery replayQuery_ = nullptr;
  const void* replayContext_ = nullptr;
  float input_[kBoneCount][4] = {};
  float inputAccelerations_[kBoneCount][3] = {};
  float inputAngularRates_[kBoneCount][3] = {};
  Eigen::Vector3f distalArm_[kBoneCount];
  Eigen::Vector3f proximalArm_[kBoneCount];
  Eigen::Vector3f hipOffset_ = Eigen::Vector3f::Zero();
  float quaternions_[kBoneCount][4] = {};
  float publishedQuaternions_[kBoneCount][4] = {};  // with the smoothed body segments
  Eigen::Vector3f globalAngularRates_[kBoneCount];
  Eigen::Vector3f globalAccelerations_[kBoneCount];
  double displacementCorrection_[kSegmentCount][3] = {};
  float jointStarts_[kJointSlots][3] = {};
  float jointEnds_[kJointSlots][3] = {};
  std::chrono::milliseconds frequencyPause_{0};
};

}  // namespace ck
