// The avatar's operations on its solver: contact states, integral state, position reset and
// smoothing.
#include <algorithm>

#include "ck/base/byte_io.h"
#include "ck/base/last_error.h"
#include "ck/session/avatar.h"
#include "ck/session/multi_avatar_manager.h"
#include "integral_state_input.h"

namespace ck {
namespace {

// Bytes of the last input frame, counted in the record's first field.
constexpr std::uint32_t kInputBytes = kStateInputEnd - kStateQuaternionsOffset;

}  // namespace

// The pointer is untyped and cast without a check, so it must point to an Avatar. True needs
// running mode 1 with both pre-calculation and silent replay switched off.
bool Avatar::ContactsFromStoredFrames(const void* avatar) {
  const MultiAvatarManager& manager = static_cast<const Avatar*>(avatar)->manager_;
  const ManagerSwitches& switches = manager.Switches();
  return manager.RunningMode() == 1 && switches.preCalculating.load() == 0 &&
         switches.silentReplay.load() == 0;
}

// The record combines the last input frame with the solver's own state. If there is neither a
// saved nor a live input, the input bytes stay as the caller left them, so the record should be
// cleared first.
void Avatar::CaptureIntegralState(IntegralState* record) {
  if (lastInputInSavedState_) {
    // The last input is the one the saved state brought: its bytes go out unchanged.
    if (record != &integralState_) {
      std::copy(integralState_.bytes + kStateQuaternionsOffset,
                integralState_.bytes + kStateInputEnd, record->bytes + kStateQuaternionsOffset);
    }
  } else if (lastQuaternions_ != nullptr && lastAccelerations_ != nullptr &&
             lastAngularRates_ != nullptr) {
    // Four floats per bone for the quaternions and three each for the other two, read as one run
    // from the first element.
    storeStateFloats(*record, kStateQuaternionsOffset, &lastQuaternions_[0][0], 4 * kBoneCount);
    storeStateFloats(*record, kStateAccelerationsOffset, &lastAccelerations_[0][0], 3 * kBoneCount);
    storeStateFloats(*record, kStateAngularRatesOffset, &lastAngularRates_[0][0], 3 * kBoneCount);
  }
  // The byte count of the input part goes into the first field before the solver adds its share.
  storeU32(record->bytes, kInputBytes);
  solver_->GetIntegralState(record);
}

// Copies the record before using it, so the caller may free it afterwards. Passing the avatar's
// own state is allowed and skips the copy.
void Avatar::RestoreIntegralState(const IntegralState* record) {
  if (record != &integralState_) integralState_ = *record;
  // The last input now lives in the avatar's own copy, which outlives the caller's record.
  lastQuaternions_ = nullptr;
  lastAccelerations_ = nullptr;
  lastAngularRates_ = nullptr;
  // Makes the next capture take the input bytes from the saved state, now that the live pointers
  // are null.
  lastInputInSavedState_ = true;
  float quats[kBoneCount][4];
  float acc[kBoneCount][3];
  float gyro[kBoneCount][3];
  loadStateFloats(integralState_, kStateQuaternionsOffset, &quats[0][0], 4 * kBoneCount);
  loadStateFloats(integralState_, kStateAccelerationsOffset, &acc[0][0], 3 * kBoneCount);
  loadStateFloats(integralState_, kStateAngularRatesOffset, &gyro[0][0], 3 * kBoneCount);
  // The parser receives the same last input as the solver state was saved with, so both continue
  // from one frame.
  parser_->SetState(quats, acc, gyro);
  solver_->SetIntegralState(&integralState_);
}

// A bad bone index returns 0, which can also be a real state; the last error tells them apart.
int Avatar::GetPrevFrameContactState(int bone) {
  const int state = solver_->Contacts().PrevFrameContactState(bone);
  if (state < 0) {
    setLastError(kErrIncorrectBoneIndex);
    return 0;
  }
  return state;
}

int Avatar::SetNextFrameContactState(int bone, int state) {
  if (!solver_->Contacts().SetNextFrameContactState(bone, state))
    return setLastError(kErrIncorrectBoneIndex);
  return 0;
}

// Moves the solver's position only; ZeroOutPosition also resets what depends on it.
void Avatar::ZeroOutSolverPosition(const Eigen::Vector3f& offset) {
  solver_->ZeroOutPosition(offset);
}

// The array must hold kStateSize doubles; the map reads it in place, without a length check.
void Avatar::SetSolverStateVector(const double values[]) {
  solver_->UpdateXt(Eigen::Map<const Eigen::VectorXd>(values, kStateSize));
}

// Two separate smoothers, the solver's filter and the converter's, are switched together.
void Avatar::EnableSmoothing(int on) {
  solver_->GetSmoothingFilter()->SetEnabled(on);
  converter_.EnableSmoothing(on != 0);
}

void Avatar::SetSmoothWindows(const SmoothingFilter::Windows& windows) {
  solver_->GetSmoothingFilter()->SetWindows(windows);
}

void Avatar::EnableClimbContact(int on) { solver_->Contacts().EnableClimbContact(on); }

void Avatar::ResetClimbContact() { solver_->Contacts().ResetClimbContact(); }

void Avatar::ClearIntegralState() { solver_->ClearIntegralState(); }

// A full reset to the origin: climb contact, solver position, converter origin and foot lock go
// together, so no part keeps a reference to the old place.
void Avatar::ZeroOutPosition() {
  solver_->Contacts().ResetClimbContact();
  ZeroOutSolverPosition(Eigen::Vector3f{0, 0, 0});
  converter_.ZeroOrigin();
  ResetFootLock();
}

void Avatar::ResetSmoothing() { solver_->GetSmoothingFilter()->Reset(); }

}  // namespace ck
