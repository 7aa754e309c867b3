// Clearing, capturing, restoring and shifting the solver's accumulated (integral) state.
#include <cstring>

#include "ck/base/frame_bytes.h"
#include "ck/solving/kalmansteps.h"

namespace ck {
namespace {

// Layout of the IntegralState record (little-endian, fields unaligned).
constexpr int kSwitchesOffset = 4;
constexpr int kSegmentsOffset = 20;
constexpr int kSegmentEntrySize = 4 + 6 * 8;
constexpr int kInputOffset = 1112;
constexpr int kAccelerationsOffset = 3784;
constexpr int kAngularRatesOffset = 5788;
constexpr int kInputBytes = 6680;
constexpr int kCovarianceBytes = kCovarianceSide * kCovarianceSide * 8;
constexpr int kCovarianceOffset = kInputOffset + kInputBytes;  // 7792 in a complete record
constexpr int kSolverBytes = kCovarianceBytes + kInputOffset;  // what GetIntegralState adds

static_assert(kSegmentsOffset + kSegmentCount * kSegmentEntrySize == kInputOffset,
              "segments end where the input arrays begin");
static_assert(kCovarianceOffset + kCovarianceBytes == CK_INTEGRAL_STATE_SIZE,
              "the covariance closes the record");

}  // namespace

void Kalmansteps::ClearIntegralState() {
  std::lock_guard<std::mutex> lock(mutex_);
  smoothing_.Reset();
  leftFoot_.Reset();
  rightFoot_.Reset();
  std::memset(displacementCorrection_, 0, sizeof displacementCorrection_);
  for (int i = 0; i < kContactCount; ++i) {
    contacts_[i] = {kContactBones[i], 0};
    overrides_.entries[i] = {0, 0, 0};
  }
  if (!filter_.Allocated()) return;  // not initialised: nothing accumulated yet
  filter_.ClearWork();
  filter_.BuildTransition(params_);
  filter_.BuildControl(params_);
  filter_.BuildJoints();
  filter_.ResetCovariance(params_);
  WriteInitialState();
}

int Kalmansteps::GetIntegralState(IntegralState* record) const {
  std::uint8_t* bytes = record->bytes;
  putField(bytes, kSwitchesOffset, params_.forcedContact);
  putField(bytes, kSwitchesOffset + 4, params_.feetContacts);
  putField(bytes, kSwitchesOffset + 8, params_.handContacts);
  putField(bytes, kSwitchesOffset + 12, params_.hipContact);
  for (int s = 0; s < kSegmentCount; ++s) {
    const int at = kSegmentsOffset + s * kSegmentEntrySize;
    putField(bytes, at, static_cast<std::int32_t>(s));
    std::memcpy(bytes + at + 4, state_.data() + 6 * s, 6 * sizeof(double));
  }
  const std::int32_t used = getField<std::int32_t>(bytes, 0);
  // The covariance follows what the record holds so far; a count that would put it outside the
  // record places it where a complete record keeps it.
  int offset = kInputOffset + used;
  if (used < 0 || offset > kCovarianceOffset) offset = kCovarianceOffset;
  std::memcpy(bytes + offset, filter_.Covariance().data(), kCovarianceBytes);
  putField(bytes, 0, static_cast<std::int32_t>(offset - kInputOffset + kSolverBytes));
  return kSolverBytes;
}

void Kalmansteps::SetIntegralState(const IntegralState* record) {
  const std::uint8_t* bytes = record->bytes;
  std::memcpy(filter_.Covariance().data(), bytes + kCovarianceOffset, kCovarianceBytes);
  for (int s = 0; s < kSegmentCount; ++s) {
    const int at = kSegmentsOffset + s * kSegmentEntrySize + 4;
    std::memcpy(workState_.data() + 6 * s, bytes + at, 6 * sizeof(double));
  }
  state_ = workState_;
  float quats[kBoneCount][4];
  float acc[kBoneCount][3];
  float rates[kBoneCount][3];
  std::memcpy(quats, bytes + kInputOffset, sizeof quats);
  std::memcpy(acc, bytes + kAccelerationsOffset, sizeof acc);
  std::memcpy(rates, bytes + kAngularRatesOffset, sizeof rates);
  SetSensorFrame(quats, acc, rates);
  ComputeSegmentArms(quaternions_);
  ComputeArmVelocities(globalAngularRates_);
  PlaceFeet(state_.data());
  leftFoot_.Update();
  rightFoot_.Update();
}

void Kalmansteps::RestoreFrameState(const CalculatedFrame* frame) {
  if (frame->state != nullptr)
    std::memcpy(state_.data(), frame->state, kStateSize * sizeof(double));
  if (frame->covariance != nullptr) {
    std::memcpy(filter_.Covariance().data(), frame->covariance, kCovarianceBytes);
  }
  if (frame->quaternions != nullptr && frame->accelerations != nullptr &&
      frame->angularRates != nullptr) {
    ReloadFrameInput(state_.data(), frame->quaternions, frame->accelerations, frame->angularRates);
  }
}

void Kalmansteps::UpdateXt(const Eigen::VectorXd& values) {
  if (values.size() != kStateSize) return;
  std::lock_guard<std::mutex> lock(mutex_);
  state_ = values;
  workState_ = values;
  PlaceFeet(values.data());
  leftFoot_.Update();
  rightFoot_.Update();
}

void Kalmansteps::ZeroOutPosition(const Eigen::Vector3f& offset) {
  std::lock_guard<std::mutex> lock(mutex_);
  smoothing_.Reset();
  for (Eigen::VectorXd* s : {&workState_, &state_}) {
    const Eigen::Vector3d root = s->segment<3>(0);
    for (int seg = 0; seg < kSegmentCount; ++seg) s->segment<3>(6 * seg) -= root;
  }
  if (offset.x() != 0 || offset.y() != 0 || offset.z() != 0) {
    const Eigen::Vector3d shift(offset.x(), offset.y(), offset.z());
    for (Eigen::VectorXd* s : {&workState_, &state_}) {
      for (int seg = 0; seg < kSegmentCount; ++seg) s->segment<3>(6 * seg) += shift;
    }
  }
  rightFoot_.MakeVelocitiesRelative();
  leftFoot_.MakeVelocitiesRelative();
  PlaceFeet(workState_.data());
  leftFoot_.Update();
  rightFoot_.Update();
}

}  // namespace ck
