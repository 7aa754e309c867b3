/*
 * Flags a bone's acceleration with 1 when it jumps too far from the last one kept, or when an axis
 * exceeds the range of the sensor that stands for the bone. A bone without a sensor borrows a
 * range through WalkStep, which both the single-bone and the whole-frame check climb from the hips
 * upwards, so the two agree.
 */
#include "ck/solving/acceleration_check.h"

#include <algorithm>
#include <cmath>

#include "ck/base/bone_topology.h"
#include "ck/input/sensor_binding_table.h"
#include "ck/input/sensor_scale_table.h"

namespace ck {
namespace {

constexpr double kDefaultJumpLimit = 10.0;
constexpr float kDefaultRange = 7.9f;

}  // namespace

int AccelerationCheck::CheckAcceleration(int bone, const float (&a)[3]) {
  return Check(bone, a, [&] { return AccelerationRangeOf(bone); });
}

void AccelerationCheck::CheckFrame(const float (*acc)[3], int* bad) {
  // One walk up the bone numbers finds every bone's range at once.
  float ranges[kBoneCount];
  float walked = RangeOfRow(kHips);
  ranges[kHips] = walked;
  for (int n = 1; n < kBoneCount; ++n) {
    walked = WalkStep(n, walked);
    // The walk still passes through a spare row, but that row is judged by its own range.
    ranges[n] = bindingTable_ == nullptr || isSpareRow(n) ? RangeOfRow(n) : walked;
  }
  for (int i = 0; i < kBoneCount; ++i) bad[i] = Check(i, acc[i], [&] { return ranges[i]; });
}

// A jump returns before the sample is stored, so a spike never becomes the reference: with limit
// 10 and last value 0, a 12 is flagged and a following 1 is compared with 0. A sample that is only
// over range is stored and still flagged. The range is a callable so that the walk is skipped
// after a jump.
template <typename Range>
int AccelerationCheck::Check(int bone, const float (&a)[3], Range range) {
  const double limit =
      scaleTable_ != nullptr ? scaleTable_->accelerationJumpLimit : kDefaultJumpLimit;
  const Eigen::Vector3f& last = lastAcceleration_[bone];
  if (std::fabs(a[0] - last.x()) > limit || std::fabs(a[1] - last.y()) > limit ||
      std::fabs(a[2] - last.z()) > limit) {
    return 1;
  }
  lastAcceleration_[bone] = vec3(a);
  const float largest = std::max({std::fabs(a[0]), std::fabs(a[1]), std::fabs(a[2])});
  return largest > range() ? 1 : 0;
}

float AccelerationCheck::RangeOfRow(int bone) const {
  return scaleTable_ != nullptr ? scaleTable_->accelerationRange[bone] : kDefaultRange;
}

float AccelerationCheck::WalkStep(int n, float below) const {
  if (scaleTable_ == nullptr || bindingTable_ == nullptr) return below;
  const auto has = [&](int b) { return bindingTable_->HasSensor(b); };
  if (has(n)) return RangeOfRow(n);
  // The thighs restart from the hips; otherwise they would inherit from the bone numbered just
  // below.
  if (n == kRightUpLeg || n == kLeftUpLeg) return RangeOfRow(kHips);
  if (n == kNeck && has(kHead)) return RangeOfRow(kHead);
  if (n == kRightShoulder || n == kLeftShoulder || n == kHead || n == kNeck || n == kSpine3 ||
      n == kSpine1 || (n == kSpine && !has(kHips))) {
    return has(kSpine2) ? RangeOfRow(kSpine2) : RangeOfRow(kHips);
  }
  if (n == kSpine) return RangeOfRow(kHips);
  // Any other bone without a sensor keeps the range found for the bone numbered below it.
  return below;
}

float AccelerationCheck::AccelerationRangeOf(int bone) const {
  if (bindingTable_ == nullptr || bone == kHips || isSpareRow(bone)) return RangeOfRow(bone);
  // The walk down the bone numbers stops at the highest bone at or below this one that decides;
  // walked upwards, each bone either decides or keeps what the bones below it found.
  float walked = RangeOfRow(kHips);
  for (int n = 1; n <= bone; ++n) walked = WalkStep(n, walked);
  return walked;
}

}  // namespace ck
