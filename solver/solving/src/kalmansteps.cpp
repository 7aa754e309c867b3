// Set-up of the solver and the per-frame pipeline with its published frame.
#include "ck/solving/kalmansteps.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "ck/base/quaternion.h"
#include "ck/solving/body_dimensions.h"
#include "ck/solving/body_model.h"
#include "ck/solving/kalman_params.h"
#include "ck/solving/stored_frame.h"

namespace ck {
namespace {

// Construction defaults of the part lengths (metres): first part, then second part per segment.
constexpr float kDefaultFirstPart[kSegmentCount] = {
    0.06f,  0.225f,  0.225f, 0.04f, 0.225f, 0.225f, 0.04f, 0.085f, 0.1313f, 0.135f, 0.1f,
    0.085f, 0.1313f, 0.135f, 0.1f,  0.085f, 0.035f, 0.06f, 0.06f,  0.06f,   0.06f};
// Differs from the first parts only at the two feet: 0.04 in front of 0.14, so a default foot is
// 0.18 long.
constexpr float kDefaultSecondPart[kSegmentCount] = {
    0.06f,  0.225f,  0.225f, 0.14f, 0.225f, 0.225f, 0.14f, 0.085f, 0.1313f, 0.135f, 0.1f,
    0.085f, 0.1313f, 0.135f, 0.1f,  0.085f, 0.035f, 0.06f, 0.06f,  0.06f,   0.06f};

}  // namespace

// The links are addresses of this solver's own members, so they hold only while the object stays
// where it was built. snapshot_ has to be constructed before contacts_, because Work() and
// Current() are called on it here.
Kalmansteps::Kalmansteps(std::chrono::milliseconds frequencyPause)
    : frequencyPause_(frequencyPause),
      contacts_(ContactLinks{&params_, &lengths_, &rightFoot_, &leftFoot_, globalAccelerations_,
                             &snapshot_.Work(), &snapshot_.Current()}) {
  for (auto* vectors : {&distalArmVelocity_, &proximalArmVelocity_, &distalArm_, &proximalArm_}) {
    setZero(*vectors);
  }
  for (int s = 0; s < kSegmentCount; ++s) {
    lengths_.firstPart[s] = kDefaultFirstPart[s];
    lengths_.secondPart[s] = kDefaultSecondPart[s];
  }
  // Hip height is the chain down the right leg without the heel: 0.225 + 0.06 + 0.225 + 0.225 +
  // 0.225 = 0.96 with the defaults.
  float h = lengths_.secondPart[kRightUpLeg];
  h += lengths_.firstPart[kHips];
  h += lengths_.firstPart[kRightUpLeg];
  h += lengths_.secondPart[kRightLeg];
  h += lengths_.firstPart[kRightLeg];
  lengths_.hipHeight = h;
  // Until the owner hands its record, the solver works with the defaults.
  setDefaultKalmanParams(params_);
  // Has to follow the filling of params_; Initialize calls it again after it sets g.
  contacts_.RememberParams();
}

// Waits for a locked section still running on another thread. The guard lets go at the end of the
// body, before mutex_ itself is destroyed, so callers must have stopped using the solver by then.
Kalmansteps::~Kalmansteps() { const std::lock_guard<std::mutex> lock(mutex_); }

// The model is kept by pointer and read again in Initialize and ApplyCalibration, so it must
// outlive its use here. A null model keeps the previous forward direction. Down is +z, so forward
// (1, 0, 0) gives left = forward x down = (0, -1, 0).
void Kalmansteps::SetBodyModel(const BodyModel* model) {
  bodyModel_ = model;
  if (model != nullptr) {
    const Eigen::Vector3f f = model->Forward();
    bodyForward_ = {f.x(), f.y(), f.z()};
  }
  bodyDown_ = {0, 0, 1};
  bodyLeft_ = bodyForward_.cross(bodyDown_);
}

// Expects the body model and dimensions to be set already, since the arms, the hip offset and the
// starting pose are computed from them. Storage is allocated before the matrices are built and
// before the pose is written into it.
int Kalmansteps::Initialize() {
  segmentCount_ = kSegmentCount;
  params_.g = 1.0f;
  contacts_.RememberParams();
  contacts_.ClearCorrections();

  for (int i = 0; i < kBoneCount; ++i) {
    toWxyz(Eigen::Quaternionf::Identity(), input_[i]);
    toWxyz(Eigen::Quaternionf::Identity(), quaternions_[i]);
    vec3(globalAccelerations_[i]) = Eigen::Vector3f{0, 0, 1};  // at rest until the first frame
    vec3(globalAngularRates_[i]).setZero();
  }

  for (int s = 0; s < kSegmentCount; ++s) {
    const Eigen::Vector3f p =
        bodyModel_ != nullptr ? bodyModel_->PrimaryDirections()[s] : Eigen::Vector3f::Zero();
    // Each arm is the segment's calibrated direction scaled by a part length; without a model the
    // arms are zero.
    distalArm_[s] = p * lengths_.firstPart[s];
    proximalArm_[s] = p * lengths_.secondPart[s];
    distalArmVelocity_[s].setZero();
    proximalArmVelocity_[s].setZero();
  }
  const Eigen::Vector3f hipSide =
      bodyModel_ != nullptr ? bodyModel_->SecondaryDirections()[kHips] : Eigen::Vector3f::Zero();
  // Half the hip width, pointing against the hips' secondary direction; normalizing keeps that
  // direction's own length out of the offset.
  hipOffset_ = normalized(hipSide) * (-0.5f * lengths_.hipWidth);

  snapshot_.Allocate();
  filter_.Allocate();
  filter_.BuildTransition(params_);
  filter_.BuildControl(params_);
  filter_.BuildJoints();
  filter_.ResetCovariance(params_);

  WriteInitialState();
  // No frame can be in flight yet, so the rate is taken without the pause of SetFrequency.
  ApplyFrequency(96);

  // Smoothing starts switched off, so RunPipeline publishes the filter's own state until it is
  // enabled.
  smoothing_.SetEnabled(0);
  smoothing_.AttachSolver(kSegmentCount);
  smoothing_.SetWindows(5, 3, 3, 5, 3, 3);
  return 1;
}

// Writes a standing pose with the hips at the origin. Each segment owns six entries from 6 * s,
// and only the first three, its position, are set; everything else stays zero. Multiples of
// bodyDown_ go down the legs and negative ones go up the trunk. With the default lengths L1 =
// 0.285, L2 = 0.735 and L3 = 0.96. The caller must have allocated the snapshot.
void Kalmansteps::WriteInitialState() {
  Eigen::VectorXd& work = snapshot_.Work();
  work.setZero();
  const double L1 =
      static_cast<double>(lengths_.firstPart[kHips]) + lengths_.secondPart[kRightUpLeg];
  const double L2 = L1 + lengths_.firstPart[kRightUpLeg] + lengths_.secondPart[kRightLeg];
  const double L3 = L2 + lengths_.firstPart[kRightLeg];
  const double w = lengths_.hipWidth / 2.0;
  auto put = [&](int s, const Eigen::Vector3d& p) { work.segment<3>(6 * s) = p; };
  put(kRightUpLeg, L1 * bodyDown_ - w * bodyLeft_);
  put(kLeftUpLeg, L1 * bodyDown_ + w * bodyLeft_);
  put(kRightLeg, L2 * bodyDown_ - w * bodyLeft_);
  put(kLeftLeg, L2 * bodyDown_ + w * bodyLeft_);
  put(kRightFoot, lengths_.firstPart[kRightFoot] * bodyForward_ + L3 * bodyDown_ - w * bodyLeft_);
  put(kLeftFoot, lengths_.firstPart[kRightFoot] * bodyForward_ + L3 * bodyDown_ + w * bodyLeft_);
  const double shoulder =
      static_cast<double>(lengths_.secondPart[kHips]) + lengths_.firstPart[kSpine];
  const double arm = shoulder + lengths_.secondPart[kSpine] + lengths_.firstPart[kSpine1];
  const double forearm = arm + lengths_.secondPart[kSpine1] + lengths_.firstPart[kSpine2];
  put(kRightShoulder, -shoulder * bodyDown_);
  put(kRightArm, -arm * bodyDown_);
  put(kRightForeArm, -forearm * bodyDown_);
  snapshot_.Commit();
}

// Converts into full-size buffers but keeps only the first kPartLengthCount entries. The state is
// not rewritten: the starting pose takes on the new lengths only when WriteInitialState next runs,
// through Initialize or ClearIntegralState.
void Kalmansteps::SetBodyDimensions(const BodyDimensions& dims) {
  float first[kBoneCount] = {};
  float second[kBoneCount] = {};
  float width = 0, heel = 0, height = 0;
  toSegmentLengths(dims, first, second, &width, &heel, &height);
  std::copy(first, first + kPartLengthCount, lengths_.firstPart);
  std::copy(second, second + kPartLengthCount, lengths_.secondPart);
  lengths_.hipWidth = width;
  lengths_.heelHeight = heel;
  lengths_.hipHeight = height;
  ReshapeFeet();
}

// A foot's length is the sum of its two parts, so this has to be called whenever a part length or
// the heel height changes.
void Kalmansteps::ReshapeFeet() {
  leftFoot_.Reshape(
      static_cast<double>(lengths_.firstPart[kLeftFoot]) + lengths_.secondPart[kLeftFoot],
      lengths_.heelHeight);
  rightFoot_.Reshape(
      static_cast<double>(lengths_.firstPart[kRightFoot]) + lengths_.secondPart[kRightFoot],
      lengths_.heelHeight);
}

// Takes over the model's current directions. Forward and left are refreshed even when the model is
// not calibrated, while the feet and the leg corrector take directions only from a calibrated one.
// The feet are reshaped before they receive their calibration.
void Kalmansteps::ApplyCalibration() {
  if (bodyModel_ == nullptr) return;
  const Eigen::Vector3f f = bodyModel_->Forward();
  bodyForward_ = {f.x(), f.y(), f.z()};
  bodyLeft_ = bodyForward_.cross(bodyDown_);
  ReshapeFeet();
  if (bodyModel_->IsCalibrated()) {
    const auto& primary = bodyModel_->PrimaryDirections();
    const auto& secondary = bodyModel_->SecondaryDirections();
    leftFoot_.ApplyCalibration(primary[kLeftFoot], secondary[kLeftFoot]);
    rightFoot_.ApplyCalibration(primary[kRightFoot], secondary[kRightFoot]);
    legCorrector_.Calibrate(primary.data(), secondary.data());
  }
}

// The delegate runs on the calling thread with mutex_ released. It receives the solver's own
// frame, whose arrays the next solve overwrites, so a listener must copy what it wants to keep.
void Kalmansteps::SolveAndNotify(int frameIndex, const float (*quats)[4], const float (*acc)[3],
                                 const float (*rates)[3]) {
  SolveFrame(frameIndex, quats, acc, rates);
  if (delegate_ != nullptr) delegate_->OnCalculatedFrame(&frame_);
}

int Kalmansteps::SolveFrame(int frameIndex, const float (*quats)[4], const float (*acc)[3],
                            const float (*rates)[3]) {
  // Copies whole member arrays, so each argument must hold an entry for every bone. The leg
  // correction later edits this copy and not the caller's data.
  std::memcpy(input_, quats, sizeof input_);
  std::memcpy(inputAccelerations_, acc, sizeof inputAccelerations_);
  std::memcpy(inputAngularRates_, rates, sizeof inputAngularRates_);
  RunPipeline(frameIndex);
  return 0;
}

// Solves recorded input again under the stored frame's index, then copies the result into the
// stored frame. When an input array is missing, the stored frame stays as it was and the delegate
// is not called.
void Kalmansteps::SolveStoredFrame(StoredFrame* stored, const CalculatedFrame& input) {
  if (input.quaternions == nullptr || input.accelerations == nullptr ||
      input.angularRates == nullptr) {
    return;  // nothing was recorded to solve from
  }
  SolveFrame(stored->frameIndex, input.quaternions, input.accelerations, input.angularRates);
  CalculatedFrame::CopyFrom(stored, &frame_, true);
  if (delegate_ != nullptr) delegate_->OnCalculatedFrame(&frame_);
}

// Runs one frame: leg correction, segment geometry, filter step, contacts, then publication. The
// mutex is held only around the start of the frame, the filter step and the commit, so contact
// handling and smoothing run without it.
void Kalmansteps::RunPipeline(int frameIndex) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    snapshot_.BeginFrame();
  }
  // Must come before SetSensorFrame, which reads input_. The corrected rotations stay in input_,
  // so they also appear as the published frame's input quaternions.
  if (magneticImmune_ == 1) {
    const auto& legs = legCorrector_.Apply(input_);
    // Same order as the four results of Apply: right lower leg, right foot, left lower leg, left
    // foot.
    const int bones[4] = {kRightLeg, kRightFoot, kLeftLeg, kLeftFoot};
    for (int i = 0; i < 4; ++i) std::copy(legs[i].begin(), legs[i].end(), input_[bones[i]]);
  }
  SetSensorFrame(input_, inputAccelerations_, inputAngularRates_);
  ComputeSegmentArms(quaternions_);
  ComputeArmVelocities(globalAngularRates_);
  {
    std::lock_guard<std::mutex> lock(mutex_);
    FilterStep();
  }
  // This is the vector contacts_ was linked to at construction, so corrections made through that
  // link show up in work.
  Eigen::VectorXd& work = snapshot_.Work();
  PlaceFeet(work.data());
  contacts_.FollowClimbingFeet();

  contacts_.DetectFootContacts();
  contacts_.DetectHandContacts();
  contacts_.DetectHipContact();
  contacts_.ForceContactByCentreOfMass();
  contacts_.ApplyContactOverrides();

  // Starts each frame's corrections afresh, and only after the overrides have settled which
  // contacts count.
  contacts_.ClearCorrections();
  contacts_.CorrectByFootContacts();
  contacts_.CorrectByHandContacts();
  contacts_.CorrectByHipContact();

  {
    std::lock_guard<std::mutex> lock(mutex_);
    snapshot_.Commit();
  }
  // The corrections may have moved the state since the first placement, so the feet are placed
  // again before their single update of the frame.
  PlaceFeet(work.data());
  leftFoot_.Update();
  rightFoot_.Update();

  const double* published = work.data();
  const float(*publishedQuats)[4] = quaternions_;
  // Smoothing follows the commit and the foot update, so it shapes what is published while the
  // foot points still belong to the unsmoothed state.
  if (smoothing_.Enabled() != 0) {
    smoothing_.Apply(work.data(), quaternions_);
    published = smoothing_.Positions();
    // Only the body segments are smoothed; the other bones keep this frame's rotations.
    std::memcpy(publishedQuaternions_, quaternions_, sizeof publishedQuaternions_);
    // Relies on the body segments being the first kSegmentCount bones.
    std::memcpy(publishedQuaternions_, smoothing_.Orientations(), sizeof(float[4]) * kSegmentCount);
    publishedQuats = publishedQuaternions_;
    // The arms must match the smoothed rotations before the joints are computed from smoothed
    // positions; the next frame rebuilds them from its own rotations.
    ComputeSegmentArms(publishedQuats);
    ComputeArmVelocities(globalAngularRates_);
  }
  ComputeJointPositions(published);
  FillFrame(frameIndex, published, publishedQuats);
  // Comes last because FillFrame still marks the frame with this frame's contacts.
  contacts_.EndFrame();
}

// Builds a view, not a copy: the array pointers lead into buffers owned by the solver and its
// parts. Resetting frame_ first keeps stale fields out. With smoothing on, state and global
// quaternions are the smoothed ones, while the covariance is still the filter's.
void Kalmansteps::FillFrame(int frameIndex, const double* published,
                            const float (*publishedQuats)[4]) {
  frame_ = CalculatedFrame{};
  frame_.frameIndex = frameIndex;
  frame_.quaternions = input_;
  frame_.accelerations = inputAccelerations_;
  frame_.angularRates = inputAngularRates_;
  frame_.globalQuaternions = const_cast<float(*)[4]>(publishedQuats);
  frame_.globalAccelerations = globalAccelerations_;
  frame_.globalAngularRates = globalAngularRates_;
  frame_.state = const_cast<double*>(published);
  frame_.covariance = filter_.Covariance().data();
  frame_.jointStarts = jointStarts_;
  frame_.jointEnds = jointEnds_;
  frame_.leftFootPoints = leftFoot_.PointsNow().data();
  frame_.rightFootPoints = rightFoot_.PointsNow().data();
  frame_.leftFootContactPoint = leftFoot_.ContactPoint();
  frame_.rightFootContactPoint = rightFoot_.ContactPoint();
  contacts_.MarkFrame(frame_);
}

// Sets only these five pointers and leaves the rest of the frame alone. It links the snapshot's
// current state and the unsmoothed rotations, even when smoothing is on.
void Kalmansteps::LinkLastSolve(CalculatedFrame* frame) {
  frame->globalQuaternions = quaternions_;
  frame->globalAccelerations = globalAccelerations_;
  frame->globalAngularRates = globalAngularRates_;
  frame->state = const_cast<double*>(snapshot_.Current().data());
  frame->covariance = filter_.Covariance().data();
}

// Level 0 switches the correction off and keeps the mode; level 1 selects mode 1 and any other
// level mode 0. A level of 3 therefore reads back as 2.
void Kalmansteps::SetMagneticImmuneLevel(int level) {
  EnableMagneticImmune(level == 0 ? 0 : 1);
  if (level != 0) SetMagneticImmuneMode(level == 1 ? 1 : 0);
}

int Kalmansteps::MagneticImmuneLevel() const {
  if (magneticImmune_ == 0) return 0;
  return legCorrector_.Mode() == 1 ? 1 : 2;
}

}  // namespace ck
