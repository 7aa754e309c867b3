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
  // CheckAcceleration of every bone in order: bad[i] for acc[i] (kBoneCount each).
  void CheckFrame(const float (*acc)[3], int* bad);
  // The range of the sensor nearest to the bone that measures it.
  float AccelerationRangeOf(int bone) const;

 private:
  template <typename Range>
  int Check(int bone, const float (&a)[3], Range range);
  float RangeOfRow(int bone) const;  // the scale table's own entry of the bone
  // The range a walk down to bone n finds, given what the walk to n - 1 found.
  float WalkStep(int n, float below) const;

  Eigen::Vector3f lastAcceleration_[kBoneCount];
  const SensorScaleTable* scaleTable_ = nullptr;
  const SensorBindingTable* bindingTable_ = nullptr;
};

}  // namespace ck
