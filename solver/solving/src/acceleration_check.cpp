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
  const double limit =
      scaleTable_ != nullptr ? scaleTable_->accelerationJumpLimit : kDefaultJumpLimit;
  const Eigen::Vector3f& last = lastAcceleration_[bone];
  if (std::fabs(a[0] - last.x()) > limit || std::fabs(a[1] - last.y()) > limit ||
      std::fabs(a[2] - last.z()) > limit) {
    return 1;
  }
  lastAcceleration_[bone] = vec3(a);
  const float largest = std::max({std::fabs(a[0]), std::fabs(a[1]), std::fabs(a[2])});
  return largest > AccelerationRangeOf(bone) ? 1 : 0;
}

float AccelerationCheck::AccelerationRangeOf(int bone) const {
  if (scaleTable_ == nullptr) return kDefaultRange;
  const auto range = [&](int b) { return scaleTable_->accelerationRange[b]; };
  if (bindingTable_ == nullptr || bone == kHips || isSpareRow(bone)) {
    return range(bone);
  }
  const auto has = [&](int b) { return bindingTable_->HasSensor(b); };
  // Walk down the bone numbers to the bone whose sensor measures this one.
  for (int n = bone; n > 0; --n) {
    if (has(n)) return range(n);
    if (n == kRightUpLeg || n == kLeftUpLeg) return range(kHips);
    if (n == kNeck && has(kHead)) return range(kHead);
    if (n == kRightShoulder || n == kLeftShoulder || n == kHead || n == kNeck || n == kSpine3 ||
        n == kSpine1 || (n == kSpine && !has(kHips))) {
      return has(kSpine2) ? range(kSpine2) : range(kHips);
    }
    if (n == kSpine) return range(kHips);
  }
  return range(kHips);
}

}  // namespace ck
