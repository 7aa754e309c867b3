/*
 * Keeps a calculated frame in compact form: its bone arrays and covariance are packed into byte
 * buffers, and packedArrays_ records which of them are present. PackArrays fills the buffers and
 * Unpack expands them into a view that has its own arrays. Covariances are packed against a key
 * that several frames can share, so a frame must hold on to the key it was packed with.
 */
#include "ck/solving/stored_frame.h"

#include <cstring>

#include "frame_packing.h"

namespace ck {
namespace {

constexpr std::uint8_t kInputArrays =
    kPackedQuaternions | kPackedAccelerations | kPackedAngularRates;
// Typical packed covariance of a solver's frame (the codes and about four and a half significant
// bytes per upper cell, under one per lower cell) and a frame's share of its run's key.
constexpr std::size_t kTypicalCovarianceBytes = 5600 + 7224 / StoredFrame::kCovarianceKeyRun;
// What the allocator adds to each block.
constexpr std::size_t kBlockOverhead = 16;

}  // namespace

// The upper cells of one covariance, the reference that the covariances of a run are packed
// against.
struct StoredFrame::CovarianceKey {
  std::uint64_t upper[kCovarianceUpperCount];
};

StoredFrame::StoredFrame() {
  frameIndex = -1;
  for (Eigen::Vector3f& p : ownLeftFootPoints_) p.setZero();
  for (Eigen::Vector3f& p : ownRightFootPoints_) p.setZero();
}

double* StoredFrame::OwnState() {
  // Redirects the frame's state pointer to its own storage, so the caller can write the values
  // there.
  state = ownState_;
  return state;
}

// True when quaternions, accelerations and angular rates are all stored; one or two of them do not
// count as input.
bool StoredFrame::HasInput() const { return (packedArrays_ & kInputArrays) == kInputArrays; }

// Takes effect when called before the first covariance is packed, since PackArrays otherwise
// creates a key. An existing key is never replaced: the packed bytes could not be read with
// another one.
void StoredFrame::ShareCovarianceKey(const StoredFrame& earlier) {
  if (key_ == nullptr) key_ = earlier.key_;
}

std::size_t StoredFrame::PackedBytes() const {
  std::size_t bytes = bones_.capacity() + covariance_.capacity() + 2 * kBlockOverhead;
  // A shared key is charged in equal parts: with 8 owners, each frame counts an eighth of it. The
  // figure thus changes as frames join or leave the run.
  if (key_ != nullptr) bytes += sizeof(CovarianceKey) / static_cast<std::size_t>(key_.use_count());
  return bytes;
}

std::size_t StoredFrame::EstimatedBytes(int bonesWithData) {
  const std::size_t bones = static_cast<std::size_t>(bonesWithData < 0 ? 0 : bonesWithData);
  // Each bone with data is taken as 16 + 12 + 12 = 40 bytes before packing gains, so 10 bones add
  // 400. The three overheads stand for the frame itself, the bone buffer and the covariance
  // buffer.
  return sizeof(StoredFrame) + sizeof(std::unique_ptr<StoredFrame>) + kBlockOverhead +
         ((kBoneCount + 7) / 8) * 4 + bones * (16 + 12 + 12) + kBlockOverhead +
         kTypicalCovarianceBytes + kBlockOverhead;
}

void StoredFrame::Unpack(UnpackedFrame& view) {
  CalculatedFrame& out = view;
  // Copies the plain fields along with their pointers. The array pointers are then redirected into
  // the view or set to null, but state still points where this frame's does, so that storage has
  // to outlive the view's use.
  out = static_cast<const CalculatedFrame&>(*this);
  FrameArrays& a = view.arrays_;
  unpackBoneArrays(bones_, packedArrays_, a);
  out.quaternions = (packedArrays_ & kPackedQuaternions) != 0 ? a.quaternions : nullptr;
  out.accelerations = (packedArrays_ & kPackedAccelerations) != 0 ? a.accelerations : nullptr;
  out.angularRates = (packedArrays_ & kPackedAngularRates) != 0 ? a.angularRates : nullptr;
  out.globalQuaternions =
      (packedArrays_ & kPackedGlobalQuaternions) != 0 ? a.globalQuaternions : nullptr;
  out.globalAccelerations =
      (packedArrays_ & kPackedGlobalAccelerations) != 0 ? a.globalAccelerations : nullptr;
  out.globalAngularRates =
      (packedArrays_ & kPackedGlobalAngularRates) != 0 ? a.globalAngularRates : nullptr;
  out.covariance = nullptr;
  if ((packedArrays_ & kPackedCovariance) != 0) {
    // Needs the same key as the packing did; the bytes alone do not give the covariance back.
    unpackCovariance(covariance_, key_->upper, a.covariance);
    out.covariance = a.covariance;
  }
}

void StoredFrame::PackArrays(const CalculatedFrame& src) {
  // Arrays the source lacks stay as this frame held them.
  CalculatedFrame merged = src;
  // Declared outside the block because merged may point into its arrays until packing is done.
  std::unique_ptr<UnpackedFrame> held;
  const auto lacks = [&](const void* pointer, std::uint8_t bit) {
    return pointer == nullptr && (packedArrays_ & bit) != 0;
  };
  if (lacks(src.quaternions, kPackedQuaternions) ||
      lacks(src.accelerations, kPackedAccelerations) ||
      lacks(src.angularRates, kPackedAngularRates) ||
      lacks(src.globalQuaternions, kPackedGlobalQuaternions) ||
      lacks(src.globalAccelerations, kPackedGlobalAccelerations) ||
      lacks(src.globalAngularRates, kPackedGlobalAngularRates) ||
      lacks(src.covariance, kPackedCovariance)) {
    // Unpacked just when the source lacks something this frame holds. This must happen before
    // bones_ and covariance_ are overwritten below, or the older arrays would be gone.
    held = std::make_unique<UnpackedFrame>();
    Unpack(*held);
    if (merged.quaternions == nullptr) merged.quaternions = held->quaternions;
    if (merged.accelerations == nullptr) merged.accelerations = held->accelerations;
    if (merged.angularRates == nullptr) merged.angularRates = held->angularRates;
    if (merged.globalQuaternions == nullptr) merged.globalQuaternions = held->globalQuaternions;
    if (merged.globalAccelerations == nullptr)
      merged.globalAccelerations = held->globalAccelerations;
    if (merged.globalAngularRates == nullptr) merged.globalAngularRates = held->globalAngularRates;
    if (merged.covariance == nullptr) merged.covariance = held->covariance;
  }
  std::uint8_t present = 0;
  if (merged.quaternions != nullptr) present |= kPackedQuaternions;
  if (merged.accelerations != nullptr) present |= kPackedAccelerations;
  if (merged.angularRates != nullptr) present |= kPackedAngularRates;
  if (merged.globalQuaternions != nullptr) present |= kPackedGlobalQuaternions;
  if (merged.globalAccelerations != nullptr) present |= kPackedGlobalAccelerations;
  if (merged.globalAngularRates != nullptr) present |= kPackedGlobalAngularRates;
  // The bone arrays share one buffer and are packed together. With a covariance as the sole array,
  // bones_ is left alone.
  if ((present & ~kPackedCovariance) != 0) packBoneArrays(merged, bones_);
  if (merged.covariance != nullptr) {
    present |= kPackedCovariance;
    // The first covariance without a shared key becomes the key itself; frames given it through
    // ShareCovarianceKey pack against it.
    if (key_ == nullptr) {
      auto key = std::make_shared<CovarianceKey>();
      covarianceUpper(merged.covariance, key->upper);
      key_ = std::move(key);
    }
    packCovariance(merged.covariance, key_->upper, covariance_);
  }
  // Set last: until here the old mask describes the old buffers, which lacks and Unpack depend on.
  packedArrays_ = present;
}

}  // namespace ck
