// Settings that the avatar stores or hands to the objects it owns, and queries of its last frame.
#include <cstring>

#include "ck/base/last_error.h"
#include "ck/session/avatar.h"
#include "ck/session/multi_avatar_manager.h"
#include "ck/solving/body_dimensions.h"
#include "integral_state_input.h"

namespace ck {
namespace {

// The palm length of the default body dimensions, the hand scale's unit.
constexpr float kDefaultPalmLength = 0.19f;

}  // namespace

void Avatar::SetSensorCombinationMode(int mode) {
  const RoadHold frames(manager_);
  combinationMode_ = mode;
  converter_.SetCombinationMode(mode);
}

void Avatar::SetBodyDimensions(const BodyDimensions& dims) {
  bodyDimensions_ = dims;
  handScale_ = dims.palm / kDefaultPalmLength;
  solver_->SetBodyDimensions(dims);
  converter_.SetBodyDimensions(dims);
  footLock_->Reset();
  SetBvhFormat(withDisplacement_, rotationOrder_);
}

void Avatar::GetBodyDimensions(BodyDimensions* out) {
  const Kalmansteps& solver = *solver_;
  *out = bodyDimensionsFromSegments(solver.Lengths().firstPart, solver.Lengths().secondPart,
                                    solver.Lengths().hipWidth, solver.Lengths().heelHeight);
}

void Avatar::SetSolverParams(const KalmanParams& params) {
  SetFrequency(params.frequency);
  solver_->SetKalmanParams(params);
}

void Avatar::SetFrequency(int hz) {
  // A rate of 0 or below has no frame period; the callers report it, nothing changes here.
  if (hz <= 0) return;
  stateTester_.SetFrequency(static_cast<unsigned>(hz));
  solver_->SetFrequency(hz);
  UpdateBvhFrameTime();
  for (PropTracker& prop : props_) prop.SetFrequency(hz);
}

void Avatar::UpdateBvhFrameTime() {
  // In half-frequency mode the parser hands over one of the two frames of each device frame:
  // the BVH file holds frames half as often as the data rate.
  const int hz = solver_->GetKalmanParams()->frequency;
  if (hz <= 0) return;
  bvhExporter_.SetFrameTime((parser_->HalfFrequencyMode() ? 2.0 : 1.0) / hz);
}

int Avatar::SetMagneticImmuneLevel(int level) {
  if (level < 0 || level >= 3) return setLastError(kErrUnknownType);
  const RoadHold frames(manager_);
  solver_->SetMagneticImmuneLevel(level);
  return 0;
}

void Avatar::SetHalfFrequencyMode(int on) {
  parser_->SetHalfFrequencyMode(on != 0);
  UpdateBvhFrameTime();
}

void Avatar::EnableLostDataFitting(int on) { parser_->SetLostDataFitting(on != 0); }

void Avatar::ResetParser() { parser_->Reset(); }

void Avatar::ClearParserFrameId() { parser_->ClearFrameId(); }

void Avatar::GetCalculatedData(CalculatedData* out) const {
  const CalculatedFrame* frame = lastFrame_;
  if (frame == nullptr || frame->state == nullptr) {
    std::memset(out->state, 0, sizeof out->state);
  } else {
    std::memcpy(out->state, frame->state, sizeof out->state);
  }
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

Eigen::Vector3f Avatar::GetCentreOfMass() const {
  return lastFrame_ != nullptr ? lastFrame_->centreOfMass : Eigen::Vector3f::Zero();
}

void Avatar::GetFeetPoints(FeetPoints* out) const {
  std::memset(out, 0, sizeof *out);
  const CalculatedFrame* frame = lastFrame_;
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

void Avatar::GetPitchAndRoll(double* pitch, double* roll) const {
  bodyModel_->GetPitchAndRoll(pitch, roll);
}

void Avatar::RotateModel(double a, double b) { bodyModel_->RotateModel(a, b); }

void Avatar::GetExcessFrameData(const IntegralState* in, void* out) const {
  static_assert(sizeof(SensorData) == 32, "one 32-byte entry per bone");
  auto* entries = static_cast<SensorData*>(out);
  for (int bone = 0; bone < kBoneCount; ++bone) {
    SensorData entry{};
    entry.sensorId = binding_.SensorOfBone(bone);
    if (entry.sensorId != 0) {
      float acceleration[3];
      float gyro[3];
      const auto at = static_cast<std::size_t>(bone);
      loadStateFloats(*in, kStateQuaternionsOffset + 16 * at, entry.quaternion, 4);
      loadStateFloats(*in, kStateAccelerationsOffset + 12 * at, acceleration, 3);
      loadStateFloats(*in, kStateAngularRatesOffset + 12 * at, gyro, 3);
      AccelerationToRaw(scaleTable_, bone, acceleration, entry.acceleration);
      AngularVelocityToRaw(scaleTable_, bone, gyro, entry.gyro);
    }
    std::memcpy(&entries[bone], &entry, sizeof entry);
  }
}

void Avatar::SetJointStiffness(float stiffness) {
  KalmanParams* p = solver_->GetKalmanParams();
  p->aERR = static_cast<float>(stiffness * 299.9 + 0.1);
  p->c = static_cast<float>(stiffness * 0.5 + 1);
}

void Avatar::SetStepStiffness(float stiffness) {
  KalmanParams* p = solver_->GetKalmanParams();
  p->KBodyX = stiffness;
  p->kBodyV = static_cast<float>(0.2 * stiffness);
  p->kFeetZ = stiffness;
  p->kFeetX = p->kFeetV = static_cast<float>(0.3 * stiffness + 0.7);
}

void Avatar::SetStepConstraint(float level) { solver_->Contacts().SetStepConstraint(level); }

void Avatar::SetPDamping(float value) { solver_->SetPDamping(value); }

void Avatar::SetSpineFactors(float factorA, float factorB) {
  solver_->SetSpineFactors(factorA, factorB);
}

void Avatar::SetSuitType(int type) { bodyModel_->SetSuitType(type); }

}  // namespace ck
