/*
 * Makes a frame outlive its source by copying the struct first and then moving each array pointer
 * onto storage inside this object.
 */
#include "solved_frame_copy.h"

#include <cstring>

namespace ck {
namespace {

// Points dst at own and copies src into it; a null src leaves dst null.
template <typename T, std::size_t N>
void copyArray(T*& dst, T (&own)[N], const T* src) {
  if (src == nullptr) {
    dst = nullptr;
    return;
  }
  // The whole destination array is copied, so a non-null src must hold at least N elements.
  std::memcpy(static_cast<void*>(own), static_cast<const void*>(src), sizeof own);
  dst = own;
}

}  // namespace

void SolvedFrameCopy::Take(const CalculatedFrame& frame, bool full) {
  // This also copies the source's pointers, so each array needs its own copyArray line below. A
  // pointer member left out would still aim at the source frame's storage, which may change or go.
  frame_ = frame;
  full_ = full;
  copyArray(frame_.quaternions, arrays_.quaternions, frame.quaternions);
  copyArray(frame_.accelerations, arrays_.accelerations, frame.accelerations);
  copyArray(frame_.angularRates, arrays_.angularRates, frame.angularRates);
  copyArray(frame_.globalQuaternions, arrays_.globalQuaternions, frame.globalQuaternions);
  copyArray(frame_.globalAccelerations, arrays_.globalAccelerations, frame.globalAccelerations);
  copyArray(frame_.globalAngularRates, arrays_.globalAngularRates, frame.globalAngularRates);
  copyArray(frame_.state, state_, frame.state);
  copyArray(frame_.covariance, arrays_.covariance, frame.covariance);
  copyArray(frame_.jointStarts, jointStarts_, frame.jointStarts);
  copyArray(frame_.jointEnds, jointEnds_, frame.jointEnds);
  copyArray(frame_.leftFootPoints, leftFootPoints_, frame.leftFootPoints);
  copyArray(frame_.rightFootPoints, rightFootPoints_, frame.rightFootPoints);
}

}  // namespace ck
