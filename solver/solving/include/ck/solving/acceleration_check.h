// Rejects a bone's acceleration reading that jumped too far from the last accepted one or lies
// beyond the range of the sensor that measures the bone.
#pragma once

#include "ck/base/standard_bone_table.h"
#include "ck/base/vector_math.h"

namespace ck {

class SensorBindingTable;
struct SensorScaleTable;

class AccelerationCheck {
 public:
  AccelerationCheck() { setZero(lastAcceleration_); }
  // Both tables are the owner's and may be absent (defaults: 10 g jump limit, 7.9 g range).
  void SetScaleTable(const SensorScaleTable* table) { scaleTable_ = table; }
  void SetBindingTable(const SensorBindingTable* table) { bindingTable_ = table; }
  // 1 when the reading (g, sensor frame) is rejected; a reading within the jump limit becomes the
  // bone's reference even when it is out of range.
  int CheckAcceleration(int bone, const float (&a)[3]);
  // The range of the sensor nearest to the bone that measures it.
  float AccelerationRangeOf(int bone) const;

 private:
  Eigen::Vector3f lastAcceleration_[kBoneCount];
  const SensorScaleTable* scaleTable_ = nullptr;
  const SensorBindingTable* bindingTable_ = nullptr;
};

}  // namespace ck
