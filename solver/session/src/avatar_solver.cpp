// The avatar's operations on its solver: contact states, integral state, position reset and
// smoothing.
#include <cstring>

#include "ck/base/last_error.h"
#include "ck/session/avatar.h"
#include "ck/session/multi_avatar_manager.h"

namespace ck {
namespace {

// Where a saved solver state keeps the avatar's last input frame.
constexpr int kInputQuaternionsOffset = 1112;
constexpr int kInputAccelerationsOffset = 3784;
constexpr int kInputAngularRatesOffset = 5788;
constexpr std::int32_t kInputBytes = 2672 + 2004 + 2004;

}  // namespace

bool Avatar::ContactsFromStoredFrames(const void* avatar) {
  const MultiAvatarManager& manager = static_cast<const Avatar*>(avatar)->manager_;
  const ManagerSwitches& switches = manager.Switches();
  return manager.RunningMode() == 1 && switches.preCalculating.load() == 0 &&
         switches.silentReplay.load() == 0;
}

void Avatar::CaptureIntegralState(IntegralState* record) {
  std::int32_t used = 0;
  if (lastQuaternions_ != nullptr && lastAccelerations_ != nullptr &&
      lastAngularRates_ != nullptr) {
    std::memcpy(record->bytes + kInputQuaternionsOffset, lastQuaternions_, 2672);
    std::memcpy(record->bytes + kInputAccelerationsOffset, lastAccelerations_, 2004);
    std::memcpy(record->bytes + kInputAngularRatesOffset, lastAngularRates_, 2004);
  }
  used += kInputBytes;
  std::memcpy(record->bytes, &used, sizeof used);
  solver_->GetIntegralState(record);
}

void Avatar::RestoreIntegralState(const IntegralState* record) {
  if (record != &integralState_) std::memcpy(&integralState_, record, sizeof integralState_);
  // The last input now lives in the avatar's own copy, which outlives the caller's record.
  const std::uint8_t* bytes = integralState_.bytes;
  lastQuaternions_ = reinterpret_cast<const float(*)[4]>(bytes + kInputQuaternionsOffset);
  lastAccelerations_ = reinterpret_cast<const float(*)[3]>(bytes + kInputAccelerationsOffset);
  lastAngularRates_ = reinterpret_cast<const float(*)[3]>(bytes + kInputAngularRatesOffset);
  float quats[kBoneCount][4];
  float acc[kBoneCount][3];
  float gyro[kBoneCount][3];
  std::memcpy(quats, bytes + kInputQuaternionsOffset, sizeof quats);
  std::memcpy(acc, bytes + kInputAccelerationsOffset, sizeof acc);
  std::memcpy(gyro, bytes + kInputAngularRatesOffset, sizeof gyro);
  parser_->SetState(quats, acc, gyro);
  solver_->SetIntegralState(&integralState_);
}

int Avatar::GetPrevFrameContactState(int bone) {
  const int state = solver_->PrevFrameContactState(bone);
  if (state < 0) {
    setLastError(kErrIncorrectBoneIndex);
    return 0;
  }
  return state;
}

int Avatar::SetNextFrameContactState(int bone, int state) {
  if (!solver_->SetNextFrameContactState(bone, state)) return setLastError(kErrIncorrectBoneIndex);
  return 0;
}

void Avatar::ZeroOutSolverPosition(const Vec3& offset) { solver_->ZeroOutPosition(offset); }

void Avatar::SetSolverStateVector(const double values[]) {
  solver_->UpdateXt(Eigen::Map<const Eigen::VectorXd>(values, kStateSize));
}

void Avatar::EnableSmoothing(int on) {
  solver_->GetSmoothingFilter()->SetEnabled(on);
  converter_.EnableSmoothing(on != 0);
}

void Avatar::SetSmoothWindows(const SmoothingFilter::Windows& windows) {
  solver_->GetSmoothingFilter()->SetWindows(windows);
}

void Avatar::EnableClimbContact(int on) { solver_->EnableClimbContact(on); }

void Avatar::ResetClimbContact() { solver_->ResetClimbContact(); }

void Avatar::ClearIntegralState() { solver_->ClearIntegralState(); }

void Avatar::ZeroOutPosition() {
  solver_->ResetClimbContact();
  ZeroOutSolverPosition(Vec3{0, 0, 0});
  converter_.ZeroOrigin();
  ResetFootLock();
}

void Avatar::ResetSmoothing() { solver_->GetSmoothingFilter()->Reset(); }

}  // namespace ck
