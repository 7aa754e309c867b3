// Set-up, the per-frame pipeline, the input step and the segment geometry of the solver.
#include "ck/solving/kalmansteps.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "ck/base/bone_topology.h"
#include "ck/base/quaternion.h"
#include "ck/input/sensor_binding_table.h"
#include "ck/input/sensor_scale_table.h"
#include "ck/solving/body_dimensions.h"
#include "ck/solving/body_model.h"
#include "ck/solving/kalman_params.h"
#include "ck/solving/neck_blend.h"
#include "ck/solving/stored_frame.h"

namespace ck {
namespace {

static_assert(sizeof(Eigen::Vector3f) == 3 * sizeof(float),
              "Eigen::Vector3f arrays double as float[n][3]");

constexpr double kDefaultJumpLimit = 10.0;
constexpr float kDefaultRange = 7.9f;

Eigen::Vector3f vec(const float a[3]) { return {a[0], a[1], a[2]}; }

Eigen::Vector3f toVec(const Eigen::Vector3d& v) {
  return {static_cast<float>(v.x()), static_cast<float>(v.y()), static_cast<float>(v.z())};
}

// Construction defaults of the part lengths (metres): first part, then second part per segment.
constexpr float kDefaultFirstPart[kSegmentCount] = {
    0.06f,  0.225f,  0.225f, 0.04f, 0.225f, 0.225f, 0.04f, 0.085f, 0.1313f, 0.135f, 0.1f,
    0.085f, 0.1313f, 0.135f, 0.1f,  0.085f, 0.035f, 0.06f, 0.06f,  0.06f,   0.06f};
constexpr float kDefaultSecondPart[kSegmentCount] = {
    0.06f,  0.225f,  0.225f, 0.14f, 0.225f, 0.225f, 0.14f, 0.085f, 0.1313f, 0.135f, 0.1f,
    0.085f, 0.1313f, 0.135f, 0.1f,  0.085f, 0.035f, 0.06f, 0.06f,  0.06f,   0.06f};

}  // namespace

int contactSlotOf(int bone) {
  for (int i = 0; i < kContactCount; ++i) {
    if (kContactBones[i] == bone) return i;
  }
  return -1;
}

Kalmansteps::Kalmansteps() {
  for (auto* vectors : {&lastAcceleration_, &distalArmVelocity_, &proximalArmVelocity_, &distalArm_,
                        &proximalArm_, &globalAngularRates_, &globalAccelerations_}) {
    setZero(*vectors);
  }
  for (int s = 0; s < kSegmentCount; ++s) {
    lengths_.firstPart[s] = kDefaultFirstPart[s];
    lengths_.secondPart[s] = kDefaultSecondPart[s];
  }
  float h = lengths_.secondPart[kRightUpLeg];
  h += lengths_.firstPart[kHips];
  h += lengths_.firstPart[kRightUpLeg];
  h += lengths_.secondPart[kRightLeg];
  h += lengths_.firstPart[kRightLeg];
  lengths_.hipHeight = h;
  for (int i = 0; i < kContactCount; ++i) {
    contacts_[i] = {kContactBones[i], 0};
    overrides_.entries[i] = {0, 0, 0};
  }
  // Until the owner hands its record, the solver works with the defaults.
  setDefaultKalmanParams(params_);
  savedStepThresholds_[0] = params_.tol1;
  savedStepThresholds_[1] = params_.tol2;
  savedStepThresholds_[2] = params_.tol3;
}

Kalmansteps::~Kalmansteps() {
  std::lock_guard<std::mutex> lock(mutex_);
  state_.setZero();
}

void Kalmansteps::SetBodyModel(BodyModel* model) {
  bodyModel_ = model;
  if (model != nullptr) {
    const Eigen::Vector3f f = model->Forward();
    bodyForward_ = {f.x(), f.y(), f.z()};
  }
  bodyDown_ = {0, 0, 1};
  bodyLeft_ = bodyForward_.cross(bodyDown_);
}

int Kalmansteps::Initialize() {
  segmentCount_ = kSegmentCount;
  params_.g = 1.0f;
  savedG_ = 1.0;
  std::memset(displacementCorrection_, 0, sizeof displacementCorrection_);

  for (int i = 0; i < kBoneCount; ++i) {
    toWxyz(Eigen::Quaternionf::Identity(), input_[i]);
    toWxyz(Eigen::Quaternionf::Identity(), quaternions_[i]);
    globalAccelerations_[i] = {0, 0, 1};  // at rest until the first frame replaces them
    globalAngularRates_[i].setZero();
  }

  for (int s = 0; s < kSegmentCount; ++s) {
    const Eigen::Vector3f p =
        bodyModel_ != nullptr ? bodyModel_->PrimaryDirections()[s] : Eigen::Vector3f::Zero();
    distalArm_[s] = p * lengths_.firstPart[s];
    proximalArm_[s] = p * lengths_.secondPart[s];
    distalArmVelocity_[s].setZero();
    proximalArmVelocity_[s].setZero();
  }
  const Eigen::Vector3f hipSide =
      bodyModel_ != nullptr ? bodyModel_->SecondaryDirections()[kHips] : Eigen::Vector3f::Zero();
  hipOffset_ = normalized(hipSide) * (-0.5f * lengths_.hipWidth);

  workState_ = Eigen::VectorXd::Zero(kStateSize);
  state_ = Eigen::VectorXd::Zero(kStateSize);
  filter_.Allocate();
  filter_.BuildTransition(params_);
  filter_.BuildControl(params_);
  filter_.BuildJoints();
  filter_.ResetCovariance(params_);

  WriteInitialState();
  // No frame can be in flight yet, so the rate is taken without the pause of SetFrequency.
  ApplyFrequency(96);

  smoothing_.SetEnabled(0);
  smoothing_.AttachSolver(kSegmentCount);
  smoothing_.SetWindows(5, 3, 3, 5, 3, 3);
  return 1;
}

void Kalmansteps::WriteInitialState() {
  workState_.setZero();
  const double L1 =
      static_cast<double>(lengths_.firstPart[kHips]) + lengths_.secondPart[kRightUpLeg];
  const double L2 = L1 + lengths_.firstPart[kRightUpLeg] + lengths_.secondPart[kRightLeg];
  const double L3 = L2 + lengths_.firstPart[kRightLeg];
  const double w = lengths_.hipWidth / 2.0;
  auto put = [&](int s, const Eigen::Vector3d& p) { workState_.segment<3>(6 * s) = p; };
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
  state_ = workState_;
}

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

void Kalmansteps::ReshapeFeet() {
  leftFoot_.Reshape(
      static_cast<double>(lengths_.firstPart[kLeftFoot]) + lengths_.secondPart[kLeftFoot],
      lengths_.heelHeight);
  rightFoot_.Reshape(
      static_cast<double>(lengths_.firstPart[kRightFoot]) + lengths_.secondPart[kRightFoot],
      lengths_.heelHeight);
}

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

void Kalmansteps::SolveAndNotify(int frameIndex, const float (*quats)[4], const float (*acc)[3],
                                 const float (*rates)[3]) {
  SolveFrame(frameIndex, quats, acc, rates);
  if (delegate_ != nullptr) delegate_->OnCalculatedFrame(&frame_);
}

int Kalmansteps::SolveFrame(int frameIndex, const float (*quats)[4], const float (*acc)[3],
                            const float (*rates)[3]) {
  std::memcpy(input_, quats, sizeof input_);
  std::memcpy(inputAccelerations_, acc, sizeof inputAccelerations_);
  std::memcpy(inputAngularRates_, rates, sizeof inputAngularRates_);
  RunPipeline(frameIndex);
  return 0;
}

void Kalmansteps::SolveStoredFrame(StoredFrame* stored) {
  if (stored->quaternions == nullptr || stored->accelerations == nullptr ||
      stored->angularRates == nullptr) {
    return;  // nothing was recorded to solve from
  }
  SolveFrame(stored->frameIndex, stored->quaternions, stored->accelerations, stored->angularRates);
  CalculatedFrame::CopyFrom(stored, &frame_, true);
  if (delegate_ != nullptr) delegate_->OnCalculatedFrame(&frame_);
}

void Kalmansteps::RunPipeline(int frameIndex) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    workState_ = state_;
  }
  if (magneticImmune_ == 1) {
    const auto& legs = legCorrector_.Apply(input_);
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
  PlaceFeet(workState_.data());
  if (climbContact_ != 0) {
    const double m = std::max(leftFoot_.ContactPointNow().z(), rightFoot_.ContactPointNow().z());
    params_.tol1 = static_cast<float>(m - savedStepThresholds_[0]);
    params_.tol2 = static_cast<float>(m - savedStepThresholds_[1]);
    params_.tol3 = static_cast<float>(m - savedStepThresholds_[2]);
  }
  const int tracked[3] = {kHips, kRightHand, kLeftHand};
  for (int i = 0; i < 3; ++i) {
    for (int k = 0; k < 3; ++k) trackedPositions_[3 * i + k] = workState_[6 * tracked[i] + k];
  }

  DetectFootContacts();
  DetectHandContacts();
  DetectHipContact();
  ForceContactByCentreOfMass();
  ApplyContactOverrides(overrides_);

  std::memset(displacementCorrection_, 0, sizeof displacementCorrection_);
  CorrectByFootContacts();
  CorrectByHandContacts();
  CorrectByHipContact();

  {
    std::lock_guard<std::mutex> lock(mutex_);
    state_ = workState_;
  }
  PlaceFeet(workState_.data());
  leftFoot_.Update();
  rightFoot_.Update();

  const double* published = workState_.data();
  const float(*publishedQuats)[4] = quaternions_;
  if (smoothing_.Enabled() != 0) {
    smoothing_.Apply(workState_.data(), quaternions_);
    published = smoothing_.Positions();
    // Only the body segments are smoothed; the other bones keep this frame's rotations.
    std::memcpy(publishedQuaternions_, quaternions_, sizeof publishedQuaternions_);
    std::memcpy(publishedQuaternions_, smoothing_.Orientations(), sizeof(float[4]) * kSegmentCount);
    publishedQuats = publishedQuaternions_;
    ComputeSegmentArms(publishedQuats);
    ComputeArmVelocities(globalAngularRates_);
  }
  ComputeJointPositions(published);
  FillFrame(frameIndex, published, publishedQuats);
  for (ContactOverride& e : overrides_.entries) e.set = 0;
}

void Kalmansteps::FillFrame(int frameIndex, const double* published,
                            const float (*publishedQuats)[4]) {
  frame_ = CalculatedFrame{};
  frame_.frameIndex = frameIndex;
  frame_.quaternions = input_;
  frame_.accelerations = inputAccelerations_;
  frame_.angularRates = inputAngularRates_;
  frame_.globalQuaternions = const_cast<float(*)[4]>(publishedQuats);
  frame_.globalAccelerations = GlobalAccelerations();
  frame_.globalAngularRates = GlobalAngularRates();
  frame_.state = const_cast<double*>(published);
  frame_.covariance = filter_.Covariance().data();
  frame_.jointStarts = jointStarts_;
  frame_.jointEnds = jointEnds_;
  frame_.leftFootPoints = leftFoot_.PointsNow().data();
  frame_.rightFootPoints = rightFoot_.PointsNow().data();
  frame_.leftFootContactPoint = leftFoot_.ContactPoint();
  frame_.rightFootContactPoint = rightFoot_.ContactPoint();
  for (int i = 0; i < kContactCount; ++i) {
    const ContactOverride& e = overrides_.entries[i];
    const std::uint32_t bit = 1u << kContactBones[i];
    if (e.state != 0) frame_.contactFlags |= bit;
    if (e.set != 0) frame_.editedContacts |= bit;
  }
}

void Kalmansteps::SetSensorFrame(const float (*quats)[4], const float (*acc)[3],
                                 const float (*rates)[3]) {
  for (int i = 0; i < kBoneCount; ++i) {
    badAcceleration_[i] = CheckAcceleration(i, acc[i]);
    std::copy(quats[i], quats[i] + 4, quaternions_[i]);
    globalAccelerations_[i] = rotate(fromWxyz(quats[i]), vec(acc[i]));
    globalAngularRates_[i] = rotate(fromWxyz(quats[i]), vec(rates[i]));
  }
}

int Kalmansteps::CheckAcceleration(int bone, const float a[3]) {
  const double limit =
      scaleTable_ != nullptr ? scaleTable_->accelerationJumpLimit : kDefaultJumpLimit;
  const Eigen::Vector3f& last = lastAcceleration_[bone];
  if (std::fabs(a[0] - last.x()) > limit || std::fabs(a[1] - last.y()) > limit ||
      std::fabs(a[2] - last.z()) > limit) {
    return 1;
  }
  lastAcceleration_[bone] = vec(a);
  const float largest = std::max({std::fabs(a[0]), std::fabs(a[1]), std::fabs(a[2])});
  return largest > AccelerationRangeOf(bone) ? 1 : 0;
}

float Kalmansteps::AccelerationRangeOf(int bone) const {
  if (scaleTable_ == nullptr) return kDefaultRange;
  const auto range = [&](int b) { return scaleTable_->accelerationRange[b]; };
  if (bindingTable_ == nullptr || bone == kHips || isSpareRow(bone)) {
    return range(bone);
  }
  const auto has = [&](int b) { return bindingTable_->HasSensor(b); };
  // Walk down the bone numbers to the bone whose sensor measures this one.
  for (int n = bone; n > 0; --n) {
    if (has(n)) return range(n);
    if (n == kRightUpLeg || n == kLeftUpLeg) return range(kHips);
    if (n == kNeck && has(kHead)) return range(kHead);
    if (n == kRightShoulder || n == kLeftShoulder || n == kHead || n == kNeck || n == kSpine3 ||
        n == kSpine1 || (n == kSpine && !has(kHips))) {
      return has(kSpine2) ? range(kSpine2) : range(kHips);
    }
    if (n == kSpine) return range(kHips);
  }
  return range(kHips);
}

void Kalmansteps::ComputeSegmentArms(const float (*q)[4]) {
  if (bodyModel_ == nullptr) return;
  const auto& primary = bodyModel_->PrimaryDirections();
  const auto rotatedPrimary = [&](int bone) {
    return rotate(normalizedOrIdentity(fromWxyz(q[bone])), primary[bone]);
  };
  const Eigen::Vector3f h = rotatedPrimary(kHead);
  const Eigen::Vector3f k = rotatedPrimary(kSpine2);
  const Eigen::Vector3f p = rotatedPrimary(kHips);
  for (int s = 0; s < kSegmentCount; ++s) {
    Eigen::Vector3f d = Eigen::Vector3f::Zero();
    switch (s) {
      case kNeck:
        // A bent head pulls the neck with it.
        d = normalized(BlendByBendAngle(k, h));
        break;
      case kSpine3:
        d = normalized(h * 0.05f + k * 0.95f);
        break;
      case kSpine1:
        d = normalized(p * 0.25f + k * 0.75f);
        break;
      case kSpine:
        d = normalized(p * 0.6f + k * 0.4f);
        break;
      default:
        d = rotate(fromWxyz(q[s]), primary[s]);
        break;
    }
    distalArm_[s] = d * lengths_.firstPart[s];
    proximalArm_[s] = d * lengths_.secondPart[s];
  }
  const Eigen::Vector3f side = rotate(fromWxyz(q[kHips]), bodyModel_->SecondaryDirections()[kHips]);
  hipOffset_ = normalized(side) * (-0.5f * lengths_.hipWidth);
}

void Kalmansteps::ComputeArmVelocities(const Eigen::Vector3f* omega) {
  for (int s = 0; s < kSegmentCount; ++s) {
    distalArmVelocity_[s] = omega[s].cross(distalArm_[s]);
    proximalArmVelocity_[s] = omega[s].cross(proximalArm_[s]);
  }
}

void Kalmansteps::PlaceFeet(const double* state) {
  const auto positionOf = [&](int s) {
    return Eigen::Vector3f(static_cast<float>(state[6 * s]), static_cast<float>(state[6 * s + 1]),
                           static_cast<float>(state[6 * s + 2] - lengths_.hipHeight));
  };
  const auto velocityOf = [&](int s) {
    return Eigen::Vector3f(static_cast<float>(state[6 * s + 3]),
                           static_cast<float>(state[6 * s + 4]),
                           static_cast<float>(state[6 * s + 5]));
  };
  leftFoot_.SetPose(quaternions_[kLeftFoot], positionOf(kLeftFoot) - proximalArm_[kLeftFoot]);
  rightFoot_.SetPose(quaternions_[kRightFoot], positionOf(kRightFoot) - proximalArm_[kRightFoot]);
  leftFoot_.SetMotion(globalAngularRates_[kLeftFoot], velocityOf(kLeftFoot), positionOf(kLeftFoot));
  rightFoot_.SetMotion(globalAngularRates_[kRightFoot], velocityOf(kRightFoot),
                       positionOf(kRightFoot));
}

void Kalmansteps::ComputeJointPositions(const double* state) {
  const auto put = [&](float(*out)[3], int slot, const Eigen::Vector3f& p) {
    out[slot][0] = p.x();
    out[slot][1] = p.y();
    out[slot][2] = p.z() - lengths_.hipHeight;
  };
  const auto positionOf = [&](int s) {
    return Eigen::Vector3f(static_cast<float>(state[6 * s]), static_cast<float>(state[6 * s + 1]),
                           static_cast<float>(state[6 * s + 2]));
  };
  const Eigen::Vector3f hips = positionOf(kHips);
  const Eigen::Vector3f lower = hips + distalArm_[kHips];
  for (int slot = 0; slot < 3; ++slot) put(jointStarts_, slot, lower);
  put(jointEnds_, 0, hips - proximalArm_[kHips]);
  put(jointEnds_, 1, lower - hipOffset_);
  put(jointEnds_, 2, lower + hipOffset_);
  for (int s = 1; s < kSegmentCount; ++s) {
    const Eigen::Vector3f p = positionOf(s);
    put(jointStarts_, s + 2, p - proximalArm_[s]);
    put(jointEnds_, s + 2, p + distalArm_[s]);
  }
}

void Kalmansteps::ReloadFrameInput(const double* state, const float (*quats)[4],
                                   const float (*acc)[3], const float (*rates)[3]) {
  SetSensorFrame(quats, acc, rates);
  ComputeSegmentArms(quaternions_);
  ComputeArmVelocities(globalAngularRates_);
  PlaceFeet(state);
  leftFoot_.Update();
  rightFoot_.Update();
}

void Kalmansteps::PlaceFeetFromState(const double* state) {
  PlaceFeet(state);
  leftFoot_.Update();
  rightFoot_.Update();
}

void Kalmansteps::RefreshJointsAndFeet(const double* state) {
  std::lock_guard<std::mutex> lock(mutex_);
  ComputeJointPositions(state);
  PlaceFeet(state);
  leftFoot_.Update();
  rightFoot_.Update();
}

void Kalmansteps::GetFootContactPoint(int bone, int* index, Eigen::Vector3f* point) const {
  const FootModel* foot = bone == kRightFoot  ? &rightFoot_
                          : bone == kLeftFoot ? &leftFoot_
                                              : nullptr;
  if (foot == nullptr) return;
  if (index != nullptr) *index = foot->ContactPoint();
  if (point != nullptr) *point = foot->ContactPointNow();
}

Eigen::Vector3f Kalmansteps::DisplacementCorrection(int segment) const {
  const double* d = displacementCorrection_[segment];
  return {static_cast<float>(d[0]), static_cast<float>(d[1]), static_cast<float>(d[2])};
}

Eigen::Vector3f Kalmansteps::PositionOf(const Eigen::VectorXd& s, int segment) const {
  return toVec(s.segment<3>(6 * segment));
}

Eigen::Vector3f Kalmansteps::VelocityOf(const Eigen::VectorXd& s, int segment) const {
  return toVec(s.segment<3>(6 * segment + 3));
}

}  // namespace ck
