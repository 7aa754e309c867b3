/*
 * Copies solver results from a CalculatedFrame, whose arrays are pointers that may be null, into a
 * StoredFrame that has arrays of its own. CopyFrom packs the bone arrays and, for a full copy,
 * adds joints, contacts and foot data. TakeResolvedResults updates a frame already stored,
 * replacing only what the solved frame supplies.
 */
#include "ck/solving/calculated_frame.h"

#include <algorithm>
#include <cstring>
#include <type_traits>

#include "ck/solving/stored_frame.h"
#include "frame_packing.h"

namespace ck {
namespace {

// Bits 0, 3, 6, 10 and 14, together 0x4449.
constexpr std::uint32_t kContactBoneMask =
    (1u << 0) | (1u << 3) | (1u << 6) | (1u << 10) | (1u << 14);

// Points dst's field at its own array (on first need) and copies src's array into it.
template <typename T, std::size_t N>
void copyArray(T*& dst, T (&own)[N], const T* src) {
  // Without a source array, dst keeps both its pointer and its earlier contents.
  if (src == nullptr) return;
  dst = own;
  // memcpy is defined only for trivially copyable types; others are assigned element by element.
  if constexpr (std::is_trivially_copyable_v<T>) {
    std::memcpy(own, src, sizeof own);
  } else {
    std::copy(src, src + N, own);
  }
}

}  // namespace

void StoredFrame::TakeResolvedResults(const CalculatedFrame& solved) {
  copyArray(leftFootPoints, ownLeftFootPoints_, solved.leftFootPoints);
  copyArray(rightFootPoints, ownRightFootPoints_, solved.rightFootPoints);
  copyArray(jointStarts, ownJointStarts_, solved.jointStarts);
  copyArray(jointEnds, ownJointEnds_, solved.jointEnds);
  contactFlags = solved.contactFlags;
  if (solved.globalQuaternions != nullptr) {
    // Only the body segments' rotations change: the other bones keep theirs.
    auto arrays = std::make_unique<FrameArrays>();
    // The bone arrays are held packed, so they are unpacked, changed and packed again as a whole.
    unpackBoneArrays(bones_, packedArrays_, *arrays);
    std::memcpy(arrays->globalQuaternions, solved.globalQuaternions,
                sizeof(float[4]) * kSegmentCount);
    packedArrays_ |= kPackedGlobalQuaternions;
    CalculatedFrame bones;
    // Arrays that were not packed before are passed as null, so their unpacked buffers are not
    // taken for data.
    const auto has = [&](std::uint8_t bit) { return (packedArrays_ & bit) != 0; };
    bones.quaternions = has(kPackedQuaternions) ? arrays->quaternions : nullptr;
    bones.accelerations = has(kPackedAccelerations) ? arrays->accelerations : nullptr;
    bones.angularRates = has(kPackedAngularRates) ? arrays->angularRates : nullptr;
    bones.globalQuaternions = arrays->globalQuaternions;
    bones.globalAccelerations =
        has(kPackedGlobalAccelerations) ? arrays->globalAccelerations : nullptr;
    bones.globalAngularRates =
        has(kPackedGlobalAngularRates) ? arrays->globalAngularRates : nullptr;
    packBoneArrays(bones, bones_);
  }
  copyArray(state, ownState_, solved.state);
}

void CalculatedFrame::CopyFrom(StoredFrame* dst, const CalculatedFrame* src, bool full) {
  dst->PackArrays(*src);
  copyArray(dst->state, dst->ownState_, src->state);
  if (!full) return;
  copyArray(dst->jointStarts, dst->ownJointStarts_, src->jointStarts);
  copyArray(dst->jointEnds, dst->ownJointEnds_, src->jointEnds);
  // Replaces the masked bits and keeps the rest of dst. With dst 0x3 and src 0x18, bit 1 stays and
  // bit 3 is taken, giving 0xA.
  dst->editedContacts =
      (dst->editedContacts & ~kContactBoneMask) | (src->editedContacts & kContactBoneMask);
  dst->contactFlags = src->contactFlags;
  copyArray(dst->leftFootPoints, dst->ownLeftFootPoints_, src->leftFootPoints);
  copyArray(dst->rightFootPoints, dst->ownRightFootPoints_, src->rightFootPoints);
  dst->leftFootContactPoint = src->leftFootContactPoint;
  dst->rightFootContactPoint = src->rightFootContactPoint;
  dst->centreOfMass = src->centreOfMass;
}

}  // namespace ck
