// Capturing, restoring and shifting the solver's accumulated (integral) state.
#include "ck/solving/solver_state.h"

#include <cstring>

#include "ck/base/frame_bytes.h"

namespace ck {
namespace {

// Layout of the IntegralState record (little-endian, fields unaligned).
constexpr int kSwitchesOffset = 4;
constexpr int kSegmentsOffset = 20;
// A 4-byte segment index and six doubles, 52 bytes. With 21 segments the table ends at 20 + 21 *
// 52 = 1112.
constexpr int kSegmentEntrySize = 4 + 6 * 8;
constexpr int kInputOffset = 1112;
constexpr int kAccelerationsOffset = 3784;
constexpr int kAngularRatesOffset = 5788;
// Quaternions take 2672 bytes, accelerations and angular rates 2004 each: 6680 in total.
constexpr int kInputBytes = 6680;
constexpr int kCovarianceBytes = kCovarianceSide * kCovarianceSide * 8;
constexpr int kCovarianceOffset = kInputOffset + kInputBytes;  // 7792 in a complete record
constexpr int kSolverBytes = kCovarianceBytes + kInputOffset;  // what Capture adds

static_assert(kSegmentsOffset + kSegmentCount * kSegmentEntrySize == kInputOffset,
              "segments end where the input arrays begin");
static_assert(kCovarianceOffset + kCovarianceBytes == CK_INTEGRAL_STATE_SIZE,
              "the covariance closes the record");
static_assert(sizeof(RecordedInput::quats) == kAccelerationsOffset - kInputOffset &&
                  sizeof(RecordedInput::acc) == kAngularRatesOffset - kAccelerationsOffset,
              "the record's input arrays lie back to back");

}  // namespace

// Must run before the raw copies below, which write into these buffers without checking their
// size.
void SolverState::Allocate() {
  work_ = Eigen::VectorXd::Zero(kStateSize);
  state_ = Eigen::VectorXd::Zero(kStateSize);
}

// Writes the switches, the segment states and the covariance, but not the input arrays, which stay
// as the caller left them. On entry the record's first field tells how many input bytes it holds;
// on return it holds the total.
int SolverState::Capture(const KalmanParams& params, const Eigen::MatrixXd& covariance,
                         IntegralState* record) const {
  std::uint8_t* bytes = record->bytes;
  putField(bytes, kSwitchesOffset, params.forcedContact);
  putField(bytes, kSwitchesOffset + 4, params.feetContacts);
  putField(bytes, kSwitchesOffset + 8, params.handContacts);
  putField(bytes, kSwitchesOffset + 12, params.hipContact);
  for (int s = 0; s < kSegmentCount; ++s) {
    const int at = kSegmentsOffset + s * kSegmentEntrySize;
    putField(bytes, at, static_cast<std::int32_t>(s));
    // Taken from state_, so changes that exist just in work_ are not captured.
    std::memcpy(bytes + at + 4, state_.data() + 6 * s, 6 * sizeof(double));
  }
  const std::int32_t used = getField<std::int32_t>(bytes, 0);
  // The covariance follows what the record holds so far; a count that would put it outside the
  // record places it where a complete record keeps it.
  int offset = kInputOffset + used;
  // 6680 input bytes put the covariance at 1112 + 6680 = 7792, none put it at 1112 directly behind
  // the segments. A negative count or one above 6680 is treated as 6680, and the total below is
  // then computed from the corrected offset.
  if (used < 0 || offset > kCovarianceOffset) offset = kCovarianceOffset;
  std::memcpy(bytes + offset, covariance.data(), kCovarianceBytes);
  putField(bytes, 0, static_cast<std::int32_t>(offset - kInputOffset + kSolverBytes));
  return kSolverBytes;
}

// Reads the covariance and inputs at the places of a complete record and does not consult the byte
// count. Segments are taken by their place in the table; the stored index is skipped. covariance
// must already have its full size.
void SolverState::Restore(const IntegralState* record, Eigen::MatrixXd& covariance,
                          RecordedInput* input) {
  const std::uint8_t* bytes = record->bytes;
  std::memcpy(covariance.data(), bytes + kCovarianceOffset, kCovarianceBytes);
  for (int s = 0; s < kSegmentCount; ++s) {
    const int at = kSegmentsOffset + s * kSegmentEntrySize + 4;
    std::memcpy(work_.data() + 6 * s, bytes + at, 6 * sizeof(double));
  }
  // Both vectors start out equal, so the solver resumes from the restored values whichever it
  // reads first.
  state_ = work_;
  std::memcpy(input->quats, bytes + kInputOffset, sizeof input->quats);
  std::memcpy(input->acc, bytes + kAccelerationsOffset, sizeof input->acc);
  std::memcpy(input->rates, bytes + kAngularRatesOffset, sizeof input->rates);
}

// Brings back what the frame carries: a null array leaves the current values standing. work_ is
// not touched here, unlike in Restore.
void SolverState::RestoreFrame(const CalculatedFrame* frame, Eigen::MatrixXd& covariance) {
  if (frame->state != nullptr)
    std::memcpy(state_.data(), frame->state, kStateSize * sizeof(double));
  if (frame->covariance != nullptr) {
    std::memcpy(covariance.data(), frame->covariance, kCovarianceBytes);
  }
}

// A vector of the wrong length is refused before anything changes, so both buffers keep kStateSize
// entries.
bool SolverState::Replace(const Eigen::VectorXd& values) {
  if (values.size() != kStateSize) return false;
  state_ = values;
  work_ = values;
  return true;
}

// Shifts all segments so that the first one lies at offset. Velocities stay, as a shift of the
// origin does not alter them.
void SolverState::ZeroOut(const Eigen::Vector3f& offset) {
  for (Eigen::VectorXd* s : {&work_, &state_}) {
    // A copy, not a view: the first pass of the loop zeroes segment 0, and the rest would then
    // subtract zero. With the root at (1, 2, 0), a segment at (1.5, 2, -1) ends at (0.5, 0, -1).
    // Each vector uses its own root.
    const Eigen::Vector3d root = s->segment<3>(0);
    for (int seg = 0; seg < kSegmentCount; ++seg) s->segment<3>(6 * seg) -= root;
  }
  if (offset.x() != 0 || offset.y() != 0 || offset.z() != 0) {
    const Eigen::Vector3d shift(offset.x(), offset.y(), offset.z());
    for (Eigen::VectorXd* s : {&work_, &state_}) {
      for (int seg = 0; seg < kSegmentCount; ++seg) s->segment<3>(6 * seg) += shift;
    }
  }
}

}  // namespace ck
