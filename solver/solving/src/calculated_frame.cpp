#include <algorithm>
#include <cstring>
#include <type_traits>

#include "ck/solving/calculated_frame.h"
#include "ck/solving/stored_frame.h"

namespace ck {
namespace {

constexpr std::uint32_t kContactBoneMask =
    (1u << 0) | (1u << 3) | (1u << 6) | (1u << 10) | (1u << 14);

// Points dst's field at its own array (on first need) and copies src's array into it.
template <typename T, std::size_t N>
void copyArray(T*& dst, T (&own)[N], const T* src) {
  if (src == nullptr) return;
  dst = own;
  if constexpr (std::is_trivially_copyable_v<T>) {
    std::memcpy(own, src, sizeof own);
  } else {
    std::copy(src, src + N, own);
  }
}

}  // namespace

// Value-initialised: every array starts zero.
StoredFrame::StoredFrame() : arrays_(std::make_unique<Arrays>()) { frameIndex = -1; }

double* StoredFrame::OwnState() {
  state = arrays_->state;
  return state;
}

void StoredFrame::TakeResolvedResults(const CalculatedFrame& solved) {
  Arrays& own = *arrays_;
  copyArray(leftFootPoints, own.leftFootPoints, solved.leftFootPoints);
  copyArray(rightFootPoints, own.rightFootPoints, solved.rightFootPoints);
  copyArray(jointStarts, own.jointStarts, solved.jointStarts);
  copyArray(jointEnds, own.jointEnds, solved.jointEnds);
  contactFlags = solved.contactFlags;
  if (solved.globalQuaternions != nullptr) {
    globalQuaternions = own.globalQuaternions;
    std::memcpy(own.globalQuaternions, solved.globalQuaternions, sizeof(float[4]) * kSegmentCount);
  }
  copyArray(state, own.state, solved.state);
}

void CalculatedFrame::CopyFrom(StoredFrame* dst, const CalculatedFrame* src, bool full) {
  StoredFrame::Arrays& own = *dst->arrays_;
  copyArray(dst->quaternions, own.quaternions, src->quaternions);
  copyArray(dst->accelerations, own.accelerations, src->accelerations);
  copyArray(dst->angularRates, own.angularRates, src->angularRates);
  copyArray(dst->globalQuaternions, own.globalQuaternions, src->globalQuaternions);
  copyArray(dst->globalAccelerations, own.globalAccelerations, src->globalAccelerations);
  copyArray(dst->globalAngularRates, own.globalAngularRates, src->globalAngularRates);
  copyArray(dst->state, own.state, src->state);
  copyArray(dst->covariance, own.covariance, src->covariance);
  if (!full) return;
  copyArray(dst->jointStarts, own.jointStarts, src->jointStarts);
  copyArray(dst->jointEnds, own.jointEnds, src->jointEnds);
  dst->editedContacts =
      (dst->editedContacts & ~kContactBoneMask) | (src->editedContacts & kContactBoneMask);
  dst->contactFlags = src->contactFlags;
  copyArray(dst->leftFootPoints, own.leftFootPoints, src->leftFootPoints);
  copyArray(dst->rightFootPoints, own.rightFootPoints, src->rightFootPoints);
  dst->leftFootContactPoint = src->leftFootContactPoint;
  dst->rightFootContactPoint = src->rightFootContactPoint;
  dst->centreOfMass = src->centreOfMass;
}

}  // namespace ck
