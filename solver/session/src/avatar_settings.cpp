// Settings that the avatar stores or hands to the objects it owns, and queries of its last frame.
#include "ck/session/avatar_settings.h"

#include <cstring>

#include "ck/base/bone_topology.h"
#include "ck/base/last_error.h"
#include "ck/session/avatar.h"
#include "ck/session/multi_avatar_manager.h"
#include "ck/solving/body_dimensions.h"

namespace ck {
namespace {

// The palm length of the default body dimensions, the hand scale's unit.
constexpr float kDefaultPalmLength = 0.19f;

}  // namespace

// Only the stored copy is filled here; unlike SetBodyDimensions, this tells neither the solver nor
// the outputs.
AvatarSettings::AvatarSettings(Avatar& avatar, MultiAvatarManager& manager)
    : avatar_(avatar), manager_(manager) {
  setDefaultBodyDimensions(bodyDimensions_);
}

void AvatarSettings::SetSensorCombinationMode(int mode) {
  // The stored mode and the outputs' copy change under one hold, so code that takes the same hold
  // sees both old or both new.
  const RoadHold frames(manager_);
  combinationMode_ = mode;
  avatar_.Outputs().SetCombinationMode(mode);
}

void AvatarSettings::SetBodyDimensions(const BodyDimensions& dims) {
  bodyDimensions_ = dims;
  // The default palm of 0.19 gives a scale of 1, and a palm of 0.095 gives 0.5.
  handScale_ = dims.palm / kDefaultPalmLength;
  AvatarSolving& solving = avatar_.Solving();
  // The solver and the outputs both receive the new dimensions before the foot lock is reset and
  // the current format is rebuilt from them.
  solving.SetBodyDimensions(dims);
  avatar_.Outputs().SetBodyDimensions(dims);
  solving.ResetFootLock();
  avatar_.Outputs().RebuildCurrentFormat();
}

// Derived from the solver's segment lengths rather than from the stored dimensions, so lengths
// given directly to the solver show up too. The pointer must not be null.
void AvatarSettings::GetBodyDimensions(BodyDimensions* out) const {
  const PartLengths& lengths = avatar_.Solving().Solver().Lengths();
  *out = bodyDimensionsFromSegments(lengths.firstPart, lengths.secondPart, lengths.hipWidth,
                                    lengths.heelHeight);
}

// The rate is spread first, to the parts that keep their own copy. A rate of 0 or below is ignored
// there, but the parameters are still handed on whole.
void AvatarSettings::SetSolverParams(const KalmanParams& params) {
  SetFrequency(params.frequency);
  avatar_.Solving().SetKalmanParams(params);
}

const KalmanParams* AvatarSettings::SolverParams() { return avatar_.Solving().GetKalmanParams(); }

void AvatarSettings::SetFrequency(int hz) {
  // A rate of 0 or below has no frame period; the callers report it, nothing changes here.
  if (hz <= 0) return;
  avatar_.Input().SetReceivingFrequency(static_cast<unsigned>(hz));
  // Must come before the BVH frame time, which reads the rate back from the solver's parameters.
  avatar_.Solving().SetFrequency(hz);
  UpdateBvhFrameTime();
  avatar_.Props().SetFrequency(hz);
}

void AvatarSettings::UpdateBvhFrameTime() {
  // In half-frequency mode the parser hands over one of the two frames of each device frame:
  // the BVH file holds frames half as often as the data rate.
  const int hz = DataAcquisitionFrequency();
  if (hz <= 0) return;
  // At 100 Hz the frame time is 0.01 s, and 0.02 s in half-frequency mode. Both the rate and the
  // mode enter here, so a change of either calls for a new update.
  avatar_.Outputs().SetBvhFrameTime((avatar_.Input().Parser().HalfFrequencyMode() ? 2.0 : 1.0) /
                                    hz);
}

int AvatarSettings::DataAcquisitionFrequency() {
  return avatar_.Solving().Solver().GetKalmanParams()->frequency;
}

// The height has no member of its own: getter and setter work on this field of the solver
// parameters.
float AvatarSettings::GroundHeight() { return avatar_.Solving().Solver().GetKalmanParams()->tcrrr; }

void AvatarSettings::SetGroundHeight(float height) {
  avatar_.Solving().GetKalmanParams()->tcrrr = height;
}

// Accepts levels 0 to 2. Another level returns the error code without changing the solver.
int AvatarSettings::SetMagneticImmuneLevel(int level) {
  if (level < 0 || level >= 3) return kErrUnknownType;
  const RoadHold frames(manager_);
  avatar_.Solving().SetMagneticImmuneLevel(level);
  return 0;
}

// Maps one number onto two parameters linearly: 0 gives 0.1 and 1, and 1 gives 300 and 1.5. The
// input is not clamped, so the caller must keep it in range.
void AvatarSettings::SetJointStiffness(float stiffness) {
  KalmanParams* p = avatar_.Solving().GetKalmanParams();
  p->aERR = static_cast<float>(stiffness * 299.9 + 0.1);
  p->c = static_cast<float>(stiffness * 0.5 + 1);
}

void AvatarSettings::SetStepStiffness(float stiffness) {
  KalmanParams* p = avatar_.Solving().GetKalmanParams();
  p->KBodyX = stiffness;
  p->kBodyV = static_cast<float>(0.2 * stiffness);
  p->kFeetZ = stiffness;
  // The offset keeps these two above zero: a stiffness of 0 still gives 0.7, and 1 gives 1.0.
  p->kFeetX = p->kFeetV = static_cast<float>(0.3 * stiffness + 0.7);
}

void AvatarSettings::SetStepConstraint(float level) { avatar_.Solving().SetStepConstraint(level); }

void AvatarSettings::SetPDamping(float value) { avatar_.Solving().SetPDamping(value); }

void AvatarSettings::SetSpineFactors(float factorA, float factorB) {
  avatar_.Solving().SetSpineFactors(factorA, factorB);
}

// Copies the last frame into the caller's struct. A missing frame or array becomes zeros, so the
// caller cannot tell "no data yet" from real zeros.
void AvatarSettings::GetCalculatedData(CalculatedData* out) const {
  const CalculatedFrame* frame = avatar_.Outputs().LastFrame();
  if (frame == nullptr || frame->state == nullptr) {
    std::memset(out->state, 0, sizeof out->state);
  } else {
    std::memcpy(out->state, frame->state, sizeof out->state);
  }
  // The size is that of the destination array, so a source that is present must be at least as
  // long.
  auto copyOrZero = [](void* to, const void* from, std::size_t size) {
    if (from != nullptr) {
      std::memcpy(to, from, size);
    } else {
      std::memset(to, 0, size);
    }
  };
  copyOrZero(out->globalQuaternions, frame ? frame->globalQuaternions : nullptr,
             sizeof out->globalQuaternions);
  copyOrZero(out->globalAccelerations, frame ? frame->globalAccelerations : nullptr,
             sizeof out->globalAccelerations);
  copyOrZero(out->globalAngularRates, frame ? frame->globalAngularRates : nullptr,
             sizeof out->globalAngularRates);
}

Eigen::Vector3f AvatarSettings::GetCentreOfMass() const {
  const CalculatedFrame* frame = avatar_.Outputs().LastFrame();
  return frame != nullptr ? frame->centreOfMass : Eigen::Vector3f::Zero();
}

void AvatarSettings::GetFeetPoints(FeetPoints* out) const {
  // Cleared first, so the early return and a foot without points both leave zeros behind.
  std::memset(out, 0, sizeof *out);
  const CalculatedFrame* frame = avatar_.Outputs().LastFrame();
  if (frame == nullptr) return;
  for (int i = 0; i < kFootPointCount; ++i) {
    if (frame->leftFootPoints != nullptr) {
      const Eigen::Vector3f& p = frame->leftFootPoints[i];
      out->leftFootPoints[i][0] = p.x();
      out->leftFootPoints[i][1] = p.y();
      out->leftFootPoints[i][2] = p.z();
    }
    if (frame->rightFootPoints != nullptr) {
      const Eigen::Vector3f& p = frame->rightFootPoints[i];
      out->rightFootPoints[i][0] = p.x();
      out->rightFootPoints[i][1] = p.y();
      out->rightFootPoints[i][2] = p.z();
    }
  }
  out->leftFootContactPoint = frame->leftFootContactPoint;
  out->rightFootContactPoint = frame->rightFootContactPoint;
}

// No value means a prop bone without a sensor; other bones get the length of their BVH joint.
std::optional<float> AvatarSettings::GetBoneLength(int bone) {
  if (isPropBone(bone) && !avatar_.Input().Binding().HasSensor(bone)) {
    return std::nullopt;
  }
  float length = 0.0f;
  {
    // Prop joints come and go with the format under the frame mutex.
    const RoadHold frames(manager_);
    length = GetBvhJointLength(avatar_.Outputs().Skeleton(), bone);
  }
  // The foot joint's length counts as 0.3 of the reported one: a joint of 0.06 is returned as 0.2.
  if (bone == kRightFoot || bone == kLeftFoot) length /= 0.3f;
  return length;
}

}  // namespace ck
